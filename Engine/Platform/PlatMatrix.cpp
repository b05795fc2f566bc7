/*
 * Builds the engine's transforms as plain values and combines, inverts and applies them. The
 * elementary builders start from identity and overwrite the few cells they need; compound
 * rotations are products in which the left factor acts first. A point goes through all four rows,
 * so the fourth row moves it, while a direction uses only the upper three. Nothing here keeps
 * state, and angles are in radians.
 */
#include "PlatMatrix.h"

#include <cmath>
#include <cstring>

PlatMatrix PlatMatrixIdentity()
{
    PlatMatrix r;
    memset(&r, 0, sizeof(r));
    for (int i = 0; i < 4; i++)
        r.m[i][i] = 1.0f;
    return r;
}

PlatMatrix PlatMatrixMultiply(const PlatMatrix& a, const PlatMatrix& b)
{
    PlatMatrix r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

PlatMatrix PlatMatrixTranslation(float x, float y, float z)
{
    PlatMatrix r = PlatMatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

PlatMatrix PlatMatrixScaling(float x, float y, float z)
{
    PlatMatrix r = PlatMatrixIdentity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// A positive angle turns +Y towards +Z: at a quarter turn row 1 becomes (0, 0, 1).
PlatMatrix PlatMatrixRotationX(float angle)
{
    PlatMatrix r = PlatMatrixIdentity();
    const float c = cosf(angle), s = sinf(angle);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// The sines sit with opposite signs from the X and Z versions, so that a positive angle turns +Z
// towards +X.
PlatMatrix PlatMatrixRotationY(float angle)
{
    PlatMatrix r = PlatMatrixIdentity();
    const float c = cosf(angle), s = sinf(angle);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

PlatMatrix PlatMatrixRotationZ(float angle)
{
    PlatMatrix r = PlatMatrixIdentity();
    const float c = cosf(angle), s = sinf(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// Arguments come in axis order, not in the order of application: ay acts first although it is
// passed second.
PlatMatrix PlatMatrixRotationYXZ(float ax, float ay, float az)
{
    return PlatMatrixMultiply(PlatMatrixMultiply(PlatMatrixRotationY(ay), PlatMatrixRotationX(ax)),
                              PlatMatrixRotationZ(az));
}

PlatMatrix PlatMatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    return PlatMatrixMultiply(PlatMatrixMultiply(PlatMatrixRotationZ(roll), PlatMatrixRotationX(pitch)),
                              PlatMatrixRotationY(yaw));
}

PlatMatrix PlatMatrixPerspectiveFovRH(float fov_y, float aspect, float near_z, float far_z)
{
    PlatMatrix r;
    // Starts from zeros, not identity, because m[3][3] must be 0 for w to be exactly -z.
    memset(&r, 0, sizeof(r));
    const float y_scale = 1.0f / tanf(fov_y / 2.0f);
    r.m[0][0] = y_scale / aspect;
    r.m[1][1] = y_scale;
    // Maps view z of -near_z to depth 0 and -far_z to 1 after the divide. With near 1 and far 3
    // both terms are -1.5: z = -3 gives 4.5 - 1.5 = 3, and w = 3 makes it 1.
    r.m[2][2] = far_z / (near_z - far_z);
    r.m[2][3] = -1.0f;
    r.m[3][2] = near_z * far_z / (near_z - far_z);
    return r;
}

PlatMatrix PlatMatrixOrthoOffCenterRH(float left, float right, float bottom, float top, float near_z, float far_z)
{
    PlatMatrix r = PlatMatrixIdentity();
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (near_z - far_z);
    // Recentres the range: left 0 and right 800 give a scale of 0.0025 and an offset of -1, so x =
    // 800 lands on 1.
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = near_z / (near_z - far_z);
    return r;
}

PlatMatrix PlatMatrixLookAtRH(const float eye[3], const float target[3], const float up[3])
{
    // The z axis points from target back to eye, so the view looks along -z.
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    float length = sqrtf(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (length > 0)
        for (float& v : z)
            v /= length;
    float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    length = sqrtf(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    // When up is parallel to z this axis stays zero instead of dividing by zero; the matrix is
    // then singular.
    if (length > 0)
        for (float& v : x)
            v /= length;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    PlatMatrix r = PlatMatrixIdentity();
    for (int i = 0; i < 3; i++)
    {
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
    }
    // Minus the eye's projection on each axis, which brings the eye to the origin.
    r.m[3][0] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
    r.m[3][1] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
    r.m[3][2] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    return r;
}

bool PlatMatrixInverse(const PlatMatrix& a, PlatMatrix* out)
{
    // Gauss-Jordan elimination with partial pivoting.
    double w[4][8];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 8; j++)
            w[i][j] = j < 4 ? a.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; c++)
    {
        int pivot = c;
        for (int r = c + 1; r < 4; r++)
            if (fabs(w[r][c]) > fabs(w[pivot][c])) pivot = r;
        // The limit is absolute, so a uniform scale of 1e-13 also counts as singular.
        if (fabs(w[pivot][c]) < 1e-12) return false;
        if (pivot != c)
            for (int j = 0; j < 8; j++)
            {
                double t = w[c][j];
                w[c][j] = w[pivot][j];
                w[pivot][j] = t;
            }
        const double d = w[c][c];
        for (int j = 0; j < 8; j++)
            w[c][j] /= d;
        for (int r = 0; r < 4; r++)
        {
            if (r == c) continue;
            // Copied first, since the loop overwrites w[r][c] when j reaches c.
            const double f = w[r][c];
            for (int j = 0; j < 8; j++)
                w[r][j] -= f * w[c][j];
        }
    }
    // A null out just tests for invertibility; out may also be the input, already copied into w.
    if (out)
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                out->m[i][j] = (float)w[i][j + 4];
    return true;
}

void PlatMatrixTransformPoint(const PlatMatrix& a, const float in[3], float out[3], bool divide)
{
    float r[4];
    for (int j = 0; j < 4; j++)
        r[j] = in[0] * a.m[0][j] + in[1] * a.m[1][j] + in[2] * a.m[2][j] + a.m[3][j];
    // A zero w leaves the point undivided.
    const float w = divide && r[3] != 0.0f ? r[3] : 1.0f;
    for (int j = 0; j < 3; j++)
        out[j] = r[j] / w;
}

void PlatMatrixTransformNormal(const PlatMatrix& a, const float in[3], float out[3])
{
    // The temporary lets in and out be the same array. The result isn't renormalized, so scaling
    // changes its length.
    float r[3];
    for (int j = 0; j < 3; j++)
        r[j] = in[0] * a.m[0][j] + in[1] * a.m[1][j] + in[2] * a.m[2][j];
    for (int j = 0; j < 3; j++)
        out[j] = r[j];
}
