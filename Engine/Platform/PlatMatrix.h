#pragma once
// 4x4 float matrices in the row-vector convention (a point is a row vector
// multiplied on the left: p' = p * M; translation in the fourth row), as the
// engine's transforms are written. Right-handed, up is +Z in look-at.
struct PlatMatrix
{
    float m[4][4];
};

PlatMatrix PlatMatrixIdentity();
PlatMatrix PlatMatrixMultiply(const PlatMatrix& a, const PlatMatrix& b); // a then b
PlatMatrix PlatMatrixTranslation(float x, float y, float z);
PlatMatrix PlatMatrixScaling(float x, float y, float z);
PlatMatrix PlatMatrixRotationX(float angle);
PlatMatrix PlatMatrixRotationY(float angle);
PlatMatrix PlatMatrixRotationZ(float angle);
// Rotation about Y, then X, then Z.
PlatMatrix PlatMatrixRotationYXZ(float ax, float ay, float az);
// Roll about Z first, then pitch about X, then yaw about Y.
PlatMatrix PlatMatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
PlatMatrix PlatMatrixPerspectiveFovRH(float fov_y, float aspect, float near_z, float far_z);
// Orthographic, right-handed, depth 0..1 for z between near and far.
PlatMatrix PlatMatrixOrthoOffCenterRH(float left, float right, float bottom, float top, float near_z, float far_z);
PlatMatrix PlatMatrixLookAtRH(const float eye[3], const float target[3], const float up[3]);
// False (out untouched) for a singular matrix.
bool PlatMatrixInverse(const PlatMatrix& a, PlatMatrix* out);
// (x, y, z, 1) * M, divided by w when divide is set.
void PlatMatrixTransformPoint(const PlatMatrix& a, const float in[3], float out[3], bool divide);
void PlatMatrixTransformNormal(const PlatMatrix& a, const float in[3], float out[3]);
