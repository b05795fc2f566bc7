#include "EngJson.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "PlatCodePage.h"

using json::UnknownElement;

namespace
{
// The library insists on UTF-8 in strings; the program's texts are 8-bit.
// On the way in every byte above 127 is taken as the code point of the same
// number (two UTF-8 bytes) and turned back into its byte after parsing; on the
// way out the same is done in reverse, so any byte passes through unchanged.
bool HasHighBytes(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

std::string Widen(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes)
    {
        if (c < 0x80)
            out += (char)c;
        else
        {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Narrow(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++)
    {
        unsigned char c = (unsigned char)text[i];
        unsigned char next = i + 1 < text.size() ? (unsigned char)text[i + 1] : 0;
        if ((c == 0xC2 || c == 0xC3) && (next & 0xC0) == 0x80)
        {
            out += (char)(((c & 0x1F) << 6) | (next & 0x3F));
            i++;
        }
        else
            out += (char)c;
    }
    return out;
}

// A parsed string (UTF-8, from raw bytes widened as above or from \u escapes)
// as the program's 8-bit text: code points below 256 are the byte of that
// number, so raw bytes come back unchanged and "\u00e9" reads as 0xE9 whether
// or not the document holds other high bytes; higher code points take their
// Windows-1252 byte, or '?' where the code page has none.
void ToProgramText(std::string& text)
{
    if (!HasHighBytes(text)) return;
    std::string out;
    out.reserve(text.size());
    const unsigned char* bytes = (const unsigned char*)text.data();
    size_t i = 0;
    while (i < text.size())
    {
        if (bytes[i] < 0x80)
        {
            out += (char)bytes[i++];
            continue;
        }
        EngUInt32 code_point = 0;
        size_t left = text.size() - i;
        int used = PlatUtf8DecodeOne(bytes + i, left > 8 ? 8 : (int)left, &code_point);
        i += (size_t)used;
        int ansi = code_point < 0x100 ? (int)code_point : PlatCodePageCodePointToAnsi(code_point);
        out += ansi < 0 ? '?' : (char)ansi;
    }
    text.swap(out);
}

const int k_max_depth = 256;

bool TreeHasHighBytes(const UnknownElement& v, int depth)
{
    if (depth > k_max_depth) return true;
    if (v.is_string()) return HasHighBytes(v.get_ref<const std::string&>());
    if (v.is_object())
    {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (HasHighBytes(it.key()) || TreeHasHighBytes(it.value(), depth + 1)) return true;
    }
    else if (v.is_array())
    {
        for (const UnknownElement& e : v)
            if (TreeHasHighBytes(e, depth + 1)) return true;
    }
    return false;
}

UnknownElement Recode(const UnknownElement& v, std::string (*recode)(const std::string&), int depth)
{
    if (depth > k_max_depth) throw nlohmann::detail::out_of_range::create(406, "document nested too deeply", &v);
    if (v.is_string()) return UnknownElement(recode(v.get_ref<const std::string&>()));
    if (v.is_object())
    {
        UnknownElement out = UnknownElement::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[recode(it.key())] = Recode(it.value(), recode, depth + 1);
        return out;
    }
    if (v.is_array())
    {
        UnknownElement out = UnknownElement::array();
        for (const UnknownElement& e : v)
            out.push_back(Recode(e, recode, depth + 1));
        return out;
    }
    return v;
}

// Builds the document from the parser's events. The library's own builder
// looks every new member up in the members before it (its objects keep their
// order in a plain list), which makes one object of many keys quadratic; here
// each open object keeps an index of its keys, and members are appended
// behind the library's back once the index says the key is new. A repeated
// key keeps its first place and takes the later value, as the library does.
// Strings become the program's 8-bit text as they arrive, and the nesting
// depth is checked here, for every document, before anything deeper is built.
class DocumentBuilder
{
  public:
    using Number = UnknownElement::number_float_t;
    using Integer = UnknownElement::number_integer_t;
    using Unsigned = UnknownElement::number_unsigned_t;
    using Members = UnknownElement::object_t::Container;

    UnknownElement root;

    bool null() { return Add(UnknownElement(nullptr)) != nullptr; }
    bool boolean(bool value) { return Add(UnknownElement(value)) != nullptr; }
    bool number_integer(Integer value) { return Add(UnknownElement(value)) != nullptr; }
    bool number_unsigned(Unsigned value) { return Add(UnknownElement(value)) != nullptr; }
    bool number_float(Number value, const std::string&) { return Add(UnknownElement(value)) != nullptr; }
    bool string(std::string& value)
    {
        ToProgramText(value);
        return Add(UnknownElement(std::move(value))) != nullptr;
    }
    bool binary(UnknownElement::binary_t& value) { return Add(UnknownElement::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return Open(UnknownElement::object()); }
    bool start_array(std::size_t) { return Open(UnknownElement::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& value)
    {
        ToProgramText(value);
        key_text = std::move(value);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) { throw error; }

  private:
    struct Frame
    {
        UnknownElement* value;
        std::unordered_map<std::string, size_t> keys;
    };

    // Places a finished value in the open container (or as the root); answers
    // where it now lives.
    UnknownElement* Add(UnknownElement value)
    {
        if (open.empty())
        {
            root = std::move(value);
            return &root;
        }
        Frame& frame = open.back();
        if (frame.value->is_array())
        {
            auto& array = frame.value->get_ref<UnknownElement::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        Members& members = frame.value->get_ref<UnknownElement::object_t&>();
        auto found = frame.keys.find(key_text);
        if (found != frame.keys.end())
        {
            members[found->second].second = std::move(value);
            return &members[found->second].second;
        }
        frame.keys.emplace(key_text, members.size());
        members.emplace_back(std::move(key_text), std::move(value));
        return &members.back().second;
    }

    bool Open(UnknownElement container)
    {
        if ((int)open.size() >= k_max_depth)
            throw nlohmann::detail::out_of_range::create(406, "document nested too deeply", &root);
        UnknownElement* placed = Add(std::move(container));
        open.push_back(Frame{placed, {}});
        return true;
    }

    bool Close()
    {
        open.pop_back();
        return true;
    }

    std::vector<Frame> open;
    std::string key_text;
};

// Parses a whole document, which must be an object; throws as the library does.
void Parse(const std::string& text, json::Object* object)
{
    if (text.size() > ENG_JSON_MAX_DOCUMENT)
        throw nlohmann::detail::out_of_range::create(
            407, "document of " + std::to_string(text.size()) + " bytes is too large", nullptr);
    DocumentBuilder builder;
    // The library insists on UTF-8; raw high bytes are widened first and come
    // back as themselves through the builder.
    if (HasHighBytes(text))
        UnknownElement::sax_parse(Widen(text), &builder);
    else
        UnknownElement::sax_parse(text, &builder);
    UnknownElement& parsed = builder.root;
    if (!parsed.is_object())
        throw nlohmann::detail::type_error::create(
            302, "type must be object, but is " + std::string(parsed.type_name()), &parsed);
    static_cast<UnknownElement&>(*object) = std::move(parsed);
}

bool ArgumentsOk(const char* caller, const void* object, const char* name)
{
    if (!object || !name || !name[0])
    {
        DebugErrorCode(caller, ENG_RESULT_BAPA);
        return false;
    }
    return true;
}

// JSON numbers are doubles here: anything else is the library's type error.
double NumberOf(const UnknownElement& v)
{
    if (!v.is_number())
        throw nlohmann::detail::type_error::create(302, "type must be number, but is " + std::string(v.type_name()),
                                                   &v);
    return v.get<double>();
}

const UnknownElement& ArrayOf(const UnknownElement& v)
{
    if (!v.is_array())
        throw nlohmann::detail::type_error::create(302, "type must be array, but is " + std::string(v.type_name()), &v);
    return v;
}

// Truncation toward zero into 64 bits; numbers beyond that range are held at its ends.
int64_t Truncate(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)d;
}

EngUInt32 ToUInt32(double d)
{
    return (EngUInt32)(uint64_t)Truncate(d);
}
EngInt32 ToInt32(double d)
{
    return (EngInt32)(EngUInt32)(uint64_t)Truncate(d);
}
char ToChar(double d)
{
    return (char)(EngUInt8)ToInt32(d);
}

// Fills up to count outputs from an array; an array longer than that is
// reported by the caller once the outputs are filled.
template <typename Store> size_t FillFromArray(const UnknownElement& array, size_t count, Store store)
{
    size_t i = 0;
    for (const UnknownElement& e : ArrayOf(array))
    {
        if (i >= count) return i + 1;
        store(i, NumberOf(e));
        i++;
    }
    return i;
}

// Runs one access to the document; a library exception is logged as a failure.
template <typename Body> bool Guarded(const char* caller, Body body)
{
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        DebugError(caller, "json::Exception <%s>", e.what());
        return false;
    }
}

// Reads an array of numbers into up to `count` outputs (null outputs are
// skipped); an array longer than that is an error.
template <typename T, typename Convert>
bool ReadNumbers(const char* caller, const json::Object* object, const char* name, T* const* outputs, size_t count,
                 Convert convert)
{
    return Guarded(caller,
                   [&]
                   {
                       size_t filled = FillFromArray(object->at(name), count,
                                                     [&](size_t i, double d)
                                                     {
                                                         if (outputs[i]) *outputs[i] = convert(d);
                                                     });
                       if (filled > count)
                       {
                           DebugError(caller, "Error during parse.");
                           return false;
                       }
                       return true;
                   });
}

float ToFloat(double d)
{
    return (float)d;
}

template <typename T> bool AddMember(const char* caller, json::Object* object, const char* name, const T& value)
{
    if (!ArgumentsOk(caller, object, name)) return false;
    return Guarded(caller,
                   [&]
                   {
                       (*object)[name] = value;
                       return true;
                   });
}
} // namespace

bool EngJsonDoesElementExistInObject(const json::Object* object, const char* name, char log)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    try
    {
        (void)object->at(name);
        return true;
    }
    catch (const std::exception& e)
    {
        if (log) DebugError(ENG_FN, "Exception <%s> for element <%s>", e.what(), name);
        return false;
    }
}

bool EngJsonGetStringFromObjectElement(const json::Object* object, const char* name, char* buffer, int size, char log)
{
    if (buffer && size > 0) buffer[0] = 0;
    if (!object || !name || !name[0] || !buffer || size < 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    try
    {
        const std::string& text = object->at(name).get_ref<const std::string&>();
        EngSafeStrcpy(buffer, text.c_str(), size);
        return true;
    }
    catch (const std::exception& e)
    {
        if (log) DebugError(ENG_FN, "Exception <%s> for element <%s>", e.what(), name);
        return false;
    }
}

const char* EngJsonGetStringFromObjectElement(const json::Object* object, const char* name, char log)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return nullptr;
    try
    {
        return object->at(name).get_ref<const std::string&>().c_str();
    }
    catch (const std::exception& e)
    {
        if (log) DebugError(ENG_FN, "Exception <%s> for element <%s>", e.what(), name);
        return nullptr;
    }
}

bool EngJsonGetEUIntFromObjectElement(const json::Object* object, const char* name, EngUInt32* out, char log)
{
    if (out) *out = 0;
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    try
    {
        *out = ToUInt32(NumberOf(object->at(name)));
        return true;
    }
    catch (const std::exception& e)
    {
        if (log) DebugError(ENG_FN, "Exception <%s> for element <%s>", e.what(), name);
        return false;
    }
}

bool EngJsonGetCharFromObject(const json::Object* object, const char* name, char* out)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return Guarded(ENG_FN,
                   [&]
                   {
                       *out = ToChar(NumberOf(object->at(name)));
                       return true;
                   });
}

bool EngJsonGetDimensionFromObject(const json::Object* object, const char* name, _Dimension* out)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    float* fields[4] = {&out->x, &out->y, &out->w, &out->h};
    return ReadNumbers(ENG_FN, object, name, fields, 4, ToFloat);
}

bool EngJsonGetVector2dFromObject(const json::Object* object, const char* name, _Vector2d* out)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    float* fields[2] = {&out->x, &out->y};
    return ReadNumbers(ENG_FN, object, name, fields, 2, ToFloat);
}

bool EngJsonGetArrayOfIntsFromObject(const json::Object* object, const char* name, int count, int* values)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    if (!values || count < 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return Guarded(ENG_FN,
                   [&]
                   {
                       size_t filled = FillFromArray(object->at(name), (size_t)count,
                                                     [&](size_t i, double d) { values[i] = ToInt32(d); });
                       if (filled > (size_t)count)
                       {
                           DebugError(ENG_FN, "Bad entry num %d (%d).", count, count);
                           return false;
                       }
                       return true;
                   });
}

bool EngJsonReadNumbersFromObject(const json::Object* object, const char* name, char* n0, char* n1, char* n2, char* n3,
                                  char* n4)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    char* outputs[5] = {n0, n1, n2, n3, n4};
    return ReadNumbers(ENG_FN, object, name, outputs, 5, ToChar);
}

bool EngJsonReadNumbersFromObject(const json::Object* object, const char* name, float* n0, float* n1, float* n2,
                                  float* n3)
{
    if (!ArgumentsOk(ENG_FN, object, name)) return false;
    float* outputs[4] = {n0, n1, n2, n3};
    return ReadNumbers(ENG_FN, object, name, outputs, 4, ToFloat);
}

bool EngJsonAddStringToObject(json::Object* object, const char* name, const char* text)
{
    if (!text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return AddMember(ENG_FN, object, name, std::string(text));
}

bool EngJsonAddCharToObject(json::Object* object, const char* name, char value)
{
    return AddMember(ENG_FN, object, name, (int)(signed char)value);
}

bool EngJsonAddInt32ToObject(json::Object* object, const char* name, EngInt32 value)
{
    return AddMember(ENG_FN, object, name, value);
}

bool EngJsonAddUInt32ToObject(json::Object* object, const char* name, EngUInt32 value)
{
    return AddMember(ENG_FN, object, name, value);
}

bool EngJsonAddFloatToObject(json::Object* object, const char* name, float value)
{
    return AddMember(ENG_FN, object, name, (double)value);
}

bool EngJsonReadObjectFromFile(json::Object* object, const char* path)
{
    if (!object || !path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File does not exist <%s>", path);
        return false;
    }
    EngFile file;
    if (!file.OpenForReading(path, 1, 1)) return false;
    std::string text;
    char chunk[4096];
    // Reading stops one chunk past the limit: the parse then refuses the
    // document without the whole file having been held.
    while (text.size() <= ENG_JSON_MAX_DOCUMENT)
    {
        EngUInt32 got = file.FRead(chunk, sizeof(chunk));
        if (got == 0) break;
        text.append(chunk, got);
    }
    file.Close();
    try
    {
        Parse(text, object);
        return true;
    }
    catch (const std::exception& e)
    {
        DebugError(ENG_FN, "json::Exception <%s> in <%s>", e.what(), path);
        return false;
    }
}

bool EngJsonReadObjectFromString(json::Object* object, const char* text)
{
    if (!object || !text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    try
    {
        Parse(text, object);
        return true;
    }
    catch (const std::exception& e)
    {
        DebugError(ENG_FN, "json::Exception <%s>", e.what());
        return false;
    }
}

char* EngJsonWriteObjectToString(const json::Object* object)
{
    if (!object)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    std::string text;
    try
    {
        if (TreeHasHighBytes(*object, 0))
            text = Narrow(Recode(*object, Widen, 0).dump());
        else
            text = object->dump();
    }
    catch (const std::exception& e)
    {
        DebugError(ENG_FN, "json::Exception <%s>", e.what());
        return nullptr;
    }
    if (text.empty())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return nullptr;
    }
    return EngMallocStringFromString(text.c_str(), 1, ENG_FN);
}
