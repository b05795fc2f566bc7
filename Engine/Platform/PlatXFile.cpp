/*
 * Reads the text form of an .x file into one mesh ready to draw: vertices, triangle indices, a
 * material number per triangle and the materials. The load function reads the file into memory and
 * hands it to the parse function, which runs a Parser over the bytes. The Parser pulls tokens one
 * at a time and descends through the nested objects, filling a RawMesh that keeps positions and
 * normals indexed separately, as in the file. Only after the whole text has been read does Build
 * join the two index lists into single vertices and cut the faces into triangles. Any failure
 * records a message and travels back up as false, and the caller's mesh is left empty.
 */
#include "PlatXFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "PlatFile.h"

namespace
{
// Shortest text of one item of a list, separators included ("0;"), so a count
// can be checked against the bytes left before anything is allocated.
const size_t k_number_bytes = 2;
// Next refuses longer tokens, which is what lets ReadNumberText copy a token into a stack buffer
// of k_max_token + 1 bytes without a length check of its own.
const size_t k_max_token = 511;

// Numbers have no kind of their own: they arrive as TOKEN_WORD, and the reader that wanted a
// number decides whether the word is one.
enum TokenKind
{
    TOKEN_END,
    TOKEN_OPEN,
    TOKEN_CLOSE,
    TOKEN_WORD,
    TOKEN_STRING,
};

// A view into the parsed text, not a copy: start is not zero-terminated and holds only as long as
// the text does. For a string the quotes are left out.
struct Token
{
    TokenKind kind;
    const char* start;
    size_t length;
    bool Is(const char* word) const
    {
        // The lengths must be equal first, so "MeshNormals" does not match "Mesh" and memcmp stays
        // inside the token. Case matters.
        return kind == TOKEN_WORD && strlen(word) == length && memcmp(start, word, length) == 0;
    }
};

// The face owns corners[first] to corners[first + count - 1]. The same range in normal_corners
// holds its normals.
struct Face
{
    size_t first; // into the corner list
    EngUInt32 count;
};

// The mesh as the file indexes it. Positions and normals are three floats an item and texture
// coordinates two; the coordinates go by position and so need no index list.
struct RawMesh
{
    std::vector<float> positions;
    std::vector<Face> faces;
    std::vector<EngUInt32> corners; // position indices
    bool has_normals = false;
    std::vector<float> normals;
    std::vector<EngUInt32> normal_corners; // normal indices, one per corner
    bool has_uvs = false;
    std::vector<float> uvs;
    bool has_materials = false;
    // May be shorter than the face list; Build gives the remaining faces the last entry.
    std::vector<EngUInt32> face_materials;
    std::vector<PlatXFileMaterial> materials;
};

// Made for one run over one text. Methods that return bool leave the position after what they
// read, and on false the caller must return at once without reading on.
class Parser
{
  public:
    Parser(const char* text, size_t size) : m_pos(text), m_end(text + size) {}

    // Only the first mesh is kept. A template declaration passes through the same path: its first
    // word is "template" and the type after it is taken as the name, so "template Mesh {" is
    // skipped and not mistaken for a mesh.
    bool Parse(PlatXFileMesh* out)
    {
        if (!Header()) return false;
        bool have_mesh = false;
        RawMesh mesh;
        for (;;)
        {
            Token token;
            if (!Next(&token)) return false;
            if (token.kind == TOKEN_END) break;
            if (token.kind == TOKEN_OPEN)
            {
                // The brace has already been read, so there is no type or name to take before
                // skipping.
                if (!SkipBlock(1)) return false;
                continue;
            }
            if (token.kind != TOKEN_WORD) return Fail("Unexpected text at the top level");
            std::string name;
            if (!ObjectOpening(&name)) return false;
            // ObjectOpening has consumed the brace by now, so a second mesh can fall through to
            // SkipBlock like an object of unknown type.
            if (token.Is("Mesh") && !have_mesh)
            {
                if (!ParseMesh(&mesh, 1)) return false;
                have_mesh = true;
            }
            else if (token.Is("Material"))
            {
                PlatXFileMaterial material;
                if (!ParseMaterial(&material, 1)) return false;
                // A later material of the same name replaces the earlier one for references that
                // follow. One without a name could not be referred to, so it is dropped.
                if (!name.empty()) m_named_materials[name] = material;
            }
            else if (!SkipBlock(1))
                return false;
        }
        if (!have_mesh) return Fail("No mesh");
        return Build(mesh, out);
    }

    const std::string& GetError() const { return m_error; }

  private:
    // Keeps the first message, which is the closest to the cause, and returns false so that
    // callers can fail in one statement.
    bool Fail(const char* text)
    {
        if (m_error.empty()) m_error = text;
        return false;
    }

    size_t Left() const { return (size_t)(m_end - m_pos); }

    // The header is 16 bytes in four groups of four, for example "xof 0302txt 0032". The length is
    // checked first because the comparisons read at fixed offsets. Binary and compressed formats
    // are tested before the version so that they get their own message.
    bool Header()
    {
        if (Left() < 16 || memcmp(m_pos, "xof ", 4) != 0) return Fail("Not an .x file");
        const char* format = m_pos + 8;
        if (memcmp(format, "bin ", 4) == 0 || memcmp(format, "tzip", 4) == 0 || memcmp(format, "bzip", 4) == 0)
            return Fail("Binary and compressed .x files are not read");
        if ((memcmp(m_pos + 4, "0302", 4) != 0 && memcmp(m_pos + 4, "0303", 4) != 0) ||
            memcmp(format, "txt ", 4) != 0 || memcmp(m_pos + 12, "0032", 4) != 0)
            return Fail("Unsupported .x header");
        m_pos += 16;
        return true;
    }

    // The next token; separators (blanks, commas, semicolons) and comments are skipped.
    bool Next(Token* token)
    {
        for (;;)
        {
            // strchr also finds the terminator of its list, so a zero byte would count as a blank
            // without the second test; it has to reach the failure below.
            while (m_pos < m_end && (strchr(" \t\r\n,;", *m_pos) != nullptr && *m_pos != '\0'))
                m_pos++;
            if (m_pos < m_end && (*m_pos == '#' || (*m_pos == '/' && m_pos + 1 < m_end && m_pos[1] == '/')))
            {
                while (m_pos < m_end && *m_pos != '\n')
                    m_pos++;
                // More blanks or another comment may follow the one just skipped, so both are
                // tried again.
                continue;
            }
            break;
        }
        token->start = m_pos;
        token->length = 0;
        if (m_pos >= m_end)
        {
            // The position does not move, so asking again at the end gives TOKEN_END again.
            token->kind = TOKEN_END;
            return true;
        }
        const char c = *m_pos;
        if (c == '\0') return Fail("Unexpected zero byte");
        if (c == '{' || c == '}')
        {
            token->kind = c == '{' ? TOKEN_OPEN : TOKEN_CLOSE;
            token->length = 1;
            m_pos++;
            return true;
        }
        if (c == '"')
        {
            // There are no escapes: a backslash is an ordinary character, as paths need, and the
            // next quote ends the string. A line end or a zero byte before it is an error.
            const char* start = ++m_pos;
            while (m_pos < m_end && *m_pos != '"' && *m_pos != '\0' && *m_pos != '\n')
                m_pos++;
            if (m_pos >= m_end || *m_pos != '"') return Fail("Unterminated string");
            token->kind = TOKEN_STRING;
            token->start = start;
            token->length = (size_t)(m_pos - start);
            m_pos++;
            if (token->length > k_max_token) return Fail("String too long");
            return true;
        }
        const char* start = m_pos;
        // At least one character is taken here, since everything that stops this loop was dealt
        // with above; a caller's loop over tokens therefore moves forward.
        while (m_pos < m_end && !strchr(" \t\r\n,;{}\"#", *m_pos) && *m_pos != '\0')
            m_pos++;
        token->kind = TOKEN_WORD;
        token->start = start;
        token->length = (size_t)(m_pos - start);
        if (token->length > k_max_token) return Fail("Word too long");
        return true;
    }

    // After an object's type: an optional name, then "{".
    bool ObjectOpening(std::string* name)
    {
        Token token;
        if (!Next(&token)) return false;
        if (token.kind == TOKEN_WORD)
        {
            // Callers with no use for the name pass null; it is read past all the same.
            if (name) name->assign(token.start, token.length);
            if (!Next(&token)) return false;
        }
        if (token.kind != TOKEN_OPEN) return Fail("Object without its opening brace");
        return true;
    }

    // Skips to the brace that closes a block whose opening brace was just read.
    bool SkipBlock(int depth)
    {
        // Counts open braces instead of recursing, so nesting costs no stack. For "{ a { b } }"
        // with the first brace already read, the count goes 1, 2, 1, 0. Braces inside quotes do
        // not count, as Next returns a string as one token.
        int open = 1;
        if (depth > PLAT_XFILE_MAX_DEPTH) return Fail("Nested too deeply");
        while (open > 0)
        {
            Token token;
            if (!Next(&token)) return false;
            if (token.kind == TOKEN_END) return Fail("Truncated file");
            // The count is raised only for an opening brace, because the left side of the test is
            // checked first. Adding depth makes the limit apply to the nesting from the top of the
            // file, not just within this block.
            if (token.kind == TOKEN_OPEN && ++open + depth > PLAT_XFILE_MAX_DEPTH) return Fail("Nested too deeply");
            if (token.kind == TOKEN_CLOSE) open--;
        }
        return true;
    }

    bool ReadWord(Token* token)
    {
        if (!Next(token)) return false;
        if (token->kind == TOKEN_END) return Fail("Truncated file");
        if (token->kind != TOKEN_WORD) return Fail("Number expected");
        return true;
    }

    // A number token as a terminated string, for the C number parsers.
    bool ReadNumberText(char (&buffer)[k_max_token + 1], size_t* length)
    {
        Token token;
        if (!ReadWord(&token)) return false;
        // The token is followed by whatever comes next in the file, so the C parsers need a
        // terminated copy.
        memcpy(buffer, token.start, token.length);
        buffer[token.length] = '\0';
        *length = token.length;
        return true;
    }

    bool ReadFloat(float* value)
    {
        char buffer[k_max_token + 1];
        size_t length;
        if (!ReadNumberText(buffer, &length)) return false;
        char* end = nullptr;
        const float v = strtof(buffer, &end);
        // The whole token must be used up, so "1.5x" fails. The finite test refuses the words
        // "nan" and "inf" and values too large for a float.
        if (end != buffer + length || !std::isfinite(v)) return Fail("Bad number");
        *value = v;
        return true;
    }

    bool ReadInt(long* value)
    {
        char buffer[k_max_token + 1];
        size_t length;
        if (!ReadNumberText(buffer, &length)) return false;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would look like a bad number.
        errno = 0;
        const long v = strtol(buffer, &end, 10);
        if (end != buffer + length || errno != 0) return Fail("Bad number");
        *value = v;
        return true;
    }

    // A count of items of at least numbers_per_item numbers each, which the rest
    // of the file must be able to hold.
    bool ReadCount(EngUInt32* count, size_t numbers_per_item, EngUInt32 max)
    {
        long v;
        if (!ReadInt(&v)) return false;
        if (v < 0 || (unsigned long)v > max) return Fail("Bad count");
        // With three numbers an item, each item needs at least 6 bytes: 60 bytes left allow 10
        // vertices and a count of 11 is refused. Dividing the bytes left, instead of multiplying
        // the count, cannot overflow.
        if ((size_t)v > Left() / (numbers_per_item * k_number_bytes)) return Fail("Count larger than the data");
        *count = (EngUInt32)v;
        return true;
    }

    // The limit itself is out of range, so a limit of 0 refuses every index.
    bool ReadIndex(EngUInt32* index, EngUInt32 limit)
    {
        long v;
        if (!ReadInt(&v)) return false;
        if (v < 0 || (unsigned long)v >= limit) return Fail("Index out of range");
        *index = (EngUInt32)v;
        return true;
    }

    bool ReadFloats(std::vector<float>* out, EngUInt32 count, int per_item)
    {
        // Replaces what the vector held. The count must have come through ReadCount, which bounds
        // this allocation by the size of the file.
        out->resize((size_t)count * per_item);
        for (float& value : *out)
            if (!ReadFloat(&value)) return false;
        return true;
    }

    bool ExpectClose()
    {
        Token token;
        if (!Next(&token)) return false;
        if (token.kind != TOKEN_CLOSE)
            return Fail(token.kind == TOKEN_END ? "Truncated file" : "Closing brace expected");
        return true;
    }

    // A child object of a known object, or a reference; the opening word is read.
    bool SkipChild(const Token& token, int depth)
    {
        // A reference such as "{ name }" has no type word, and its brace is the token just read; a
        // named type still has its opening brace to come.
        if (token.kind == TOKEN_OPEN) return SkipBlock(depth + 1);
        if (token.kind != TOKEN_WORD) return Fail("Unexpected text");
        return ObjectOpening(nullptr) && SkipBlock(depth + 1);
    }

    // Called after the opening brace and reads up to and including the closing one. The vertex and
    // face lists come first and in fixed order; the child objects after them may come in any
    // order.
    bool ParseMesh(RawMesh* mesh, int depth)
    {
        EngUInt32 num_vertices, num_faces;
        if (!ReadCount(&num_vertices, 3, PLAT_XFILE_MAX_VERTICES)) return false;
        if (!ReadFloats(&mesh->positions, num_vertices, 3)) return false;
        // A face takes at least four numbers: its corner count and three corners.
        if (!ReadCount(&num_faces, 4, UINT_MAX / 3)) return false;
        if (num_vertices == 0 || num_faces == 0) return Fail("Empty mesh");
        mesh->faces.resize(num_faces);
        for (Face& face : mesh->faces)
        {
            if (!ReadCount(&face.count, 1, PLAT_XFILE_MAX_VERTICES)) return false;
            if (face.count < 3) return Fail("Face with fewer than three corners");
            // Must be taken before this face's corners are added, as it is the index the first of
            // them will get.
            face.first = mesh->corners.size();
            for (EngUInt32 i = 0; i < face.count; i++)
            {
                EngUInt32 index;
                if (!ReadIndex(&index, num_vertices)) return false;
                mesh->corners.push_back(index);
            }
        }
        for (;;)
        {
            Token token;
            if (!Next(&token)) return false;
            if (token.kind == TOKEN_CLOSE) return true;
            if (token.kind == TOKEN_END) return Fail("Truncated file");
            if (token.Is("MeshNormals"))
            {
                if (mesh->has_normals) return Fail("Second normals");
                // ParseNormals stops before the closing brace, so it is read here;
                // ParseMaterialList reads its own, because its children run up to it.
                if (!ObjectOpening(nullptr) || !ParseNormals(mesh) || !ExpectClose()) return false;
            }
            else if (token.Is("MeshTextureCoords"))
            {
                if (mesh->has_uvs) return Fail("Second texture coordinates");
                EngUInt32 count;
                if (!ObjectOpening(nullptr) || !ReadCount(&count, 2, PLAT_XFILE_MAX_VERTICES)) return false;
                // Coordinates are looked up by position index in Build, so there must be exactly
                // one pair for each position.
                if (count != num_vertices) return Fail("Texture coordinates do not match the vertices");
                if (!ReadFloats(&mesh->uvs, count, 2) || !ExpectClose()) return false;
                mesh->has_uvs = true;
            }
            else if (token.Is("MeshMaterialList"))
            {
                if (mesh->has_materials) return Fail("Second material list");
                if (!ObjectOpening(nullptr) || !ParseMaterialList(mesh, depth + 1)) return false;
            }
            else if (!SkipChild(token, depth))
                return false;
        }
    }

    // Needs the faces already read: the normal faces must repeat them in the same order with the
    // same corner counts, and only the indices differ.
    bool ParseNormals(RawMesh* mesh)
    {
        EngUInt32 num_normals, num_faces;
        if (!ReadCount(&num_normals, 3, UINT_MAX / 3)) return false;
        if (!ReadFloats(&mesh->normals, num_normals, 3)) return false;
        if (!ReadCount(&num_faces, 4, UINT_MAX / 3)) return false;
        if (num_faces != mesh->faces.size()) return Fail("Normal faces do not match the faces");
        // Sized like the corner list, so corner c has its normal at the same index c. The count
        // test below keeps the writes within each face's range.
        mesh->normal_corners.resize(mesh->corners.size());
        for (const Face& face : mesh->faces)
        {
            EngUInt32 count;
            if (!ReadCount(&count, 1, PLAT_XFILE_MAX_VERTICES)) return false;
            if (count != face.count) return Fail("Normal face does not match its face");
            for (EngUInt32 i = 0; i < count; i++)
                if (!ReadIndex(&mesh->normal_corners[face.first + i], num_normals)) return false;
        }
        mesh->has_normals = true;
        return true;
    }

    // Called after the opening brace and reads the closing one. The face indices come before the
    // materials they point to, so they are checked against the announced count, and the materials
    // are then held to that count.
    bool ParseMaterialList(RawMesh* mesh, int depth)
    {
        EngUInt32 num_materials, num_indices;
        if (!ReadCount(&num_materials, 2, 0xFFFF)) return false;
        if (!ReadCount(&num_indices, 1, UINT_MAX / 3)) return false;
        if (num_materials == 0) return Fail("Material list without materials");
        // Fewer indices than faces is allowed: a single index for 12 faces gives all 12 the same
        // material.
        if (num_indices == 0 || num_indices > mesh->faces.size()) return Fail("Bad material face count");
        mesh->face_materials.resize(num_indices);
        for (EngUInt32& index : mesh->face_materials)
            if (!ReadIndex(&index, num_materials)) return false;
        for (;;)
        {
            Token token;
            if (!Next(&token)) return false;
            if (token.kind == TOKEN_CLOSE) break;
            if (token.kind == TOKEN_END) return Fail("Truncated file");
            if (token.Is("Material"))
            {
                PlatXFileMaterial material;
                if (!ObjectOpening(nullptr) || !ParseMaterial(&material, depth + 1)) return false;
                mesh->materials.push_back(material);
            }
            else if (token.kind == TOKEN_OPEN)
            {
                // A reference to a material defined at the top level.
                Token name;
                if (!Next(&name)) return false;
                if (name.kind != TOKEN_WORD) return Fail("Bad material reference");
                auto found = m_named_materials.find(std::string(name.start, name.length));
                // Only top-level materials already read are known here, so a material must stand
                // before the mesh that refers to it.
                if (found == m_named_materials.end()) return Fail("Unknown material reference");
                if (!ExpectClose()) return false;
                mesh->materials.push_back(found->second);
            }
            else if (!SkipChild(token, depth))
                return false;
            // Tested after each child, so an overlong list stops at the first material too many.
            if (mesh->materials.size() > num_materials) return Fail("More materials than counted");
        }
        // The exact match makes every index in face_materials, checked against num_materials,
        // valid for the materials vector as well.
        if (mesh->materials.size() != num_materials) return Fail("Fewer materials than counted");
        mesh->has_materials = true;
        return true;
    }

    // The numbers are told apart by their order alone, so these loops must keep it. Called after
    // the opening brace; reads the closing one.
    bool ParseMaterial(PlatXFileMaterial* material, int depth)
    {
        for (float& v : material->diffuse)
            if (!ReadFloat(&v)) return false;
        if (!ReadFloat(&material->power)) return false;
        for (float& v : material->specular)
            if (!ReadFloat(&v)) return false;
        for (float& v : material->emissive)
            if (!ReadFloat(&v)) return false;
        for (;;)
        {
            Token token;
            if (!Next(&token)) return false;
            if (token.kind == TOKEN_CLOSE) return true;
            if (token.kind == TOKEN_END) return Fail("Truncated file");
            if (token.Is("TextureFilename"))
            {
                Token name;
                if (!ObjectOpening(nullptr) || !Next(&name)) return false;
                if (name.kind != TOKEN_STRING) return Fail("Texture file name expected");
                // If the object is repeated, the last name stands; without one the texture stays
                // empty.
                material->texture.assign(name.start, name.length);
                if (!ExpectClose()) return false;
            }
            else if (!SkipChild(token, depth))
                return false;
        }
    }

    // Vertices as drawn (one per position and normal pair), triangles fanned from each face.
    bool Build(const RawMesh& raw, PlatXFileMesh* out)
    {
        const EngUInt32 num_positions = (EngUInt32)(raw.positions.size() / 3);
        std::vector<EngUInt32> vertex_of_corner(raw.corners.size());
        // The normal that has claimed each position's own vertex, or -1 while no corner has used
        // the position.
        std::vector<long> normal_of_position(num_positions, -1);
        std::map<std::pair<EngUInt32, EngUInt32>, EngUInt32> extra;
        std::vector<std::pair<EngUInt32, EngUInt32>> extra_vertices; // position, normal
        // The first normal seen with a position takes the position's own vertex; each other normal
        // gets an added one. With 8 positions, corners using position 5 with normals 2, 7, 2, 7
        // become vertices 5, 8, 5, 8.
        for (size_t c = 0; c < raw.corners.size(); c++)
        {
            const EngUInt32 position = raw.corners[c];
            if (!raw.has_normals)
            {
                vertex_of_corner[c] = position;
                continue;
            }
            const EngUInt32 normal = raw.normal_corners[c];
            if (normal_of_position[position] < 0) normal_of_position[position] = normal;
            if ((EngUInt32)normal_of_position[position] == normal)
            {
                vertex_of_corner[c] = position;
                continue;
            }
            auto found = extra.find({position, normal});
            if (found != extra.end())
            {
                vertex_of_corner[c] = found->second;
                continue;
            }
            const EngUInt32 vertex = num_positions + (EngUInt32)extra_vertices.size();
            // Added vertices count against the same limit as the positions in the file, since
            // vertex numbers are cast to EngUInt16 below.
            if (vertex >= PLAT_XFILE_MAX_VERTICES) return Fail("Too many vertices");
            extra[{position, normal}] = vertex;
            extra_vertices.push_back({position, normal});
            vertex_of_corner[c] = vertex;
        }

        PlatXFileMesh mesh;
        const size_t num_vertices = num_positions + extra_vertices.size();
        // The file's positions keep their numbers and the added ones follow in the order they were
        // made. Positions, normals and coordinates must all keep this order, as the vertex numbers
        // already given out rely on it.
        mesh.positions = raw.positions;
        mesh.positions.reserve(num_vertices * 3);
        for (const auto& v : extra_vertices)
            for (int i = 0; i < 3; i++)
                mesh.positions.push_back(raw.positions[v.first * 3 + i]);
        if (raw.has_normals)
        {
            // A position that no corner uses keeps a zero normal.
            mesh.normals.assign(num_vertices * 3, 0.0f);
            for (EngUInt32 p = 0; p < num_positions; p++)
                if (normal_of_position[p] >= 0)
                    for (int i = 0; i < 3; i++)
                        mesh.normals[p * 3 + i] = raw.normals[normal_of_position[p] * 3 + i];
            for (size_t e = 0; e < extra_vertices.size(); e++)
                for (int i = 0; i < 3; i++)
                    mesh.normals[(num_positions + e) * 3 + i] = raw.normals[extra_vertices[e].second * 3 + i];
        }
        if (raw.has_uvs)
        {
            mesh.uvs = raw.uvs;
            // An added vertex differs from its position's own vertex only in the normal, so it
            // takes the same coordinates.
            for (const auto& v : extra_vertices)
                for (int i = 0; i < 2; i++)
                    mesh.uvs.push_back(raw.uvs[v.first * 2 + i]);
        }
        for (size_t f = 0; f < raw.faces.size(); f++)
        {
            const Face& face = raw.faces[f];
            EngUInt32 material = 0;
            if (raw.has_materials)
                material = raw.face_materials[f < raw.face_materials.size() ? f : raw.face_materials.size() - 1];
            // Every triangle starts at the face's first corner: corners a, b, c, d give a b c and
            // a c d. A face of n corners gives n - 2 triangles, each with its own material entry.
            for (EngUInt32 i = 1; i + 1 < face.count; i++)
            {
                mesh.indices.push_back((EngUInt16)vertex_of_corner[face.first]);
                mesh.indices.push_back((EngUInt16)vertex_of_corner[face.first + i]);
                mesh.indices.push_back((EngUInt16)vertex_of_corner[face.first + i + 1]);
                mesh.attributes.push_back(material);
            }
        }
        if (raw.has_materials)
            mesh.materials = raw.materials;
        else
        {
            // A mesh without a material list draws in plain white.
            PlatXFileMaterial white = {{1, 1, 1, 1}, 0.0f, {0, 0, 0}, {0, 0, 0}, std::string()};
            // Triangles without a material list were given material 0, which is this one.
            mesh.materials.push_back(white);
        }
        *out = std::move(mesh);
        return true;
    }

    // The text belongs to the caller and must outlive the parser; the position only moves forward.
    const char* m_pos;
    const char* m_end;
    std::string m_error;
    std::map<std::string, PlatXFileMaterial> m_named_materials;
};
} // namespace

// The text needs no terminator, as the parser stops at the given size. The mesh is cleared before
// anything else, so old contents do not survive a failure. The error text is written only on
// failure and may be null.
bool PlatXFileParse(const char* text, size_t size, PlatXFileMesh* mesh, std::string* error)
{
    if (!mesh) return false;
    *mesh = PlatXFileMesh();
    if (!text || size > PLAT_XFILE_MAX_SIZE)
    {
        if (error) *error = "File too large";
        return false;
    }
    Parser parser(text, size);
    if (parser.Parse(mesh)) return true;
    *mesh = PlatXFileMesh();
    if (error) *error = parser.GetError();
    return false;
}

bool PlatXFileLoad(const char* path, PlatXFileMesh* mesh, std::string* error)
{
    if (!mesh) return false;
    *mesh = PlatXFileMesh();
    char system_path[PATH_MAX];
    FILE* file =
        path && PlatMakeSystemPath(path, system_path, sizeof(system_path)) ? fopen(system_path, "rbe") : nullptr;
    // A null path, a path that cannot be turned into a system path and a failed open all end here
    // with the same message.
    if (!file)
    {
        if (error) *error = "File not found";
        return false;
    }
    // Stays -1 if the seek fails, and ftell also returns -1 on failure, so one test covers both.
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0)
    {
        fclose(file);
        if (error) *error = "File not read";
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if ((unsigned long)size > PLAT_XFILE_MAX_SIZE)
    {
        fclose(file);
        if (error) *error = "File too large";
        return false;
    }
    // The extra byte keeps the buffer from being empty, so a file of no bytes still passes a real
    // pointer and is refused for its missing header. It is not part of the size handed to the
    // parser.
    std::vector<char> text((size_t)size + 1, '\0');
    const bool read = fread(text.data(), 1, (size_t)size, file) == (size_t)size;
    fclose(file);
    if (!read)
    {
        if (error) *error = "File not read";
        return false;
    }
    return PlatXFileParse(text.data(), (size_t)size, mesh, error);
}
