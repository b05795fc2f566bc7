#pragma once
// JSON access. The document model is nlohmann-json's (members keep the order
// in which they were added); the EngJson functions convert between its values
// and the engine's plain types, log what went wrong and never let an
// exception escape.
//
// Strings hold the program's 8-bit texts byte for byte: reading and writing
// pass bytes above 127 through unchanged, as the texts inside the program are
// Windows-1252 rather than UTF-8.
#include <nlohmann/json.hpp>

#include "EngTypes.h"

struct _Dimension;
struct _Vector2d;

namespace json
{
// The element type that holds any JSON value.
typedef nlohmann::ordered_json UnknownElement;
// What the library throws; its what() text is what gets logged.
typedef nlohmann::ordered_json::exception Exception;

// A JSON object: an element that starts out as the empty object.
class Object : public UnknownElement
{
  public:
    Object() : UnknownElement(UnknownElement::object()) {}
};
} // namespace json

// Reading members.
bool EngJsonDoesElementExistInObject(const json::Object* object, const char* name, char log);
bool EngJsonGetStringFromObjectElement(const json::Object* object, const char* name, char* buffer, int size, char log);
// The member's text as the object holds it, valid while the object is unchanged.
const char* EngJsonGetStringFromObjectElement(const json::Object* object, const char* name, char log);
bool EngJsonGetEUIntFromObjectElement(const json::Object* object, const char* name, EngUInt32* out, char log);
bool EngJsonGetCharFromObject(const json::Object* object, const char* name, char* out);
// x, y, w, h (or x, y) from an array of up to that many numbers; fields
// without an entry stay as they were.
bool EngJsonGetDimensionFromObject(const json::Object* object, const char* name, _Dimension* out);
bool EngJsonGetVector2dFromObject(const json::Object* object, const char* name, _Vector2d* out);
bool EngJsonGetArrayOfIntsFromObject(const json::Object* object, const char* name, int count, int* values);
// Entries 0 to 4 (or 0 to 3) of an array into the outputs that are given.
bool EngJsonReadNumbersFromObject(const json::Object* object, const char* name, char* n0, char* n1, char* n2, char* n3,
                                  char* n4);
bool EngJsonReadNumbersFromObject(const json::Object* object, const char* name, float* n0, float* n1, float* n2,
                                  float* n3);

// Writing members: created, or replaced where they exist.
bool EngJsonAddStringToObject(json::Object* object, const char* name, const char* text);
bool EngJsonAddCharToObject(json::Object* object, const char* name, char value);
bool EngJsonAddInt32ToObject(json::Object* object, const char* name, EngInt32 value);
bool EngJsonAddUInt32ToObject(json::Object* object, const char* name, EngUInt32 value);
bool EngJsonAddFloatToObject(json::Object* object, const char* name, float value);

// Whole documents. A document larger than this, or nested deeper than 256
// arrays and objects, is refused.
#define ENG_JSON_MAX_DOCUMENT (8u * 1024u * 1024u)
bool EngJsonReadObjectFromFile(json::Object* object, const char* path);
bool EngJsonReadObjectFromString(json::Object* object, const char* text);
// A new text (release it with EngFree), or none.
char* EngJsonWriteObjectToString(const json::Object* object);
