#pragma once
// The engine's text renderer. A font is made from a TrueType file: the glyphs
// of a code range are rendered into grey-level cells (with an optional drop
// shadow and blur), packed into 512 x 512 sheet textures, and every character
// gets its own textured quad. Drawing places one quad per character; the font
// also measures strings and lays out word-wrapped text.
//
// Characters are single bytes of the program's 8-bit text; a byte is its own
// character code, read as unsigned (0 to 255).
#include "EngTypes.h"

struct _ColourRGBA;
struct _Vector2d;
class EngTexture;
class EngVertexBufferDX9;

#define ENG_FONT_SHEET_SIZE 512
#define ENG_FONT_MAX_CHARS 256
#define ENG_FONT_NUM_CREATE_OPTIONS 16
// The longest line part DrawMultilineText draws; longer ones are cut.
#define ENG_FONT_MAX_LINE_PART 255

// Indices into the creation options block.
enum _EngFontCreateOption : int
{
    ENG_FONT_OPT_BORDER = 0,       // int: empty texels around the glyph inside its cell
    ENG_FONT_OPT_SHADOW_X = 1,     // int: shadow offset x in texels
    ENG_FONT_OPT_SHADOW_Y = 2,     // int: shadow offset y in texels
    ENG_FONT_OPT_SHADOW_GREY = 3,  // float: shadow factor of the grey (or only) channel
    ENG_FONT_OPT_SHADOW_ALPHA = 4, // float: shadow factor of the alpha channel
    ENG_FONT_OPT_BLUR_GREY = 5,    // int: blur passes over the grey (or only) channel
    ENG_FONT_OPT_BLUR_ALPHA = 6,   // int: blur passes over the alpha channel
};

// One 32-bit creation option: an int or a float by its index.
union _EngFontCreateOptionValue
{
    EngInt32 i;
    float f;
};

// Where the glyph quad sits relative to the pen, in drawing units.
struct _EngFontGlyphPlacement
{
    float x_offset;
    float y_offset;
    float advance;
};

class EngFont
{
  public:
    EngFont();
    ~EngFont();
    EngFont(const EngFont&) = delete;
    EngFont& operator=(const EngFont&) = delete;

    // Copies sixteen 32-bit values for the next CreateFromFontFile; null sets all to 0.
    void SetCreateOptions(const void* options);
    char CreateFromFontFile(const char* path, char two_channels, int unused, int glyph_pixel_size, int min_char,
                            int max_char, char* chars_wanted, int chars_wanted_count, float scale_x, float scale_y,
                            float offset_y, float height_extra, float unused1, float unused2, float unused3,
                            float unused4, char hanging_quads);
    void Destroy();

    void SetScale(float x, float y);
    void SetScaleWithAspectCorrection(float x, float y);
    // From a vector; null sets the scale to 1, 1.
    void SetScaleFromVector(const _Vector2d* scale);
    void SetScaleWithAspectCorrectionFromVector(const _Vector2d* scale);
    void GetScale(float* x, float* y) const;
    void GetScaleVector(_Vector2d* scale) const;
    void SetColour(float r, float g, float b, float a);
    void SetColourFromStruct(const _ColourRGBA* colour);
    void GetColour(_ColourRGBA* colour) const;
    // The colour when one was given, else white.
    void GetColour(float* r, float* g, float* b, float* a) const;

    float GetStringWidth(const char* text) const;
    float GetCharWidth(char ch) const;
    float GetHeight(char scaled) const;
    float GetAlignedY(float y, char v_align) const;

    float DrawStringPart(float x, float y, const char* text, int count, float max_width);
    float DrawStringPartHorzAligned(float x, float y, char h_align, const char* text, int count, float max_width,
                                    char prepare);
    float DrawStringPartAligned(float x, float y, char h_align, char v_align, const char* text, int count,
                                float max_width, char prepare);
    float DrawString(float x, float y, char h_align, char v_align, const char* text, char prepare);
    void DrawMultilineText(float x, float y, float box_width, float box_height, char h_align, char v_align,
                           const char* text, char draw, int first_line, float* widest_line, float* used_height,
                           int* line_count, char* all_shown);

    // Sets the character whose start x the next draws record; returns the x the last draw recorded.
    float SetCursorCharIndex(int index);
    void SetSkipCharsBeforeX(char on, float x);

    // The sheet packer: reserves a w x h cell; measuring only counts sheets.
    char AllocSheetPart(int w, int h, char measuring, int* x, int* y, int* sheet);

    bool IsCreated() const { return created != 0; }
    int GetSheetCount() const { return sheet_count; }
    int GetCharCount() const { return char_count; }
    int GetSheetOfChar(int code) const;
    bool HasTwoChannels() const { return two_channels != 0; }
    float GetLineAdvance() const { return line_advance; }
    void SetLineAdvance(float advance) { line_advance = advance; }

    // Test support: every line DrawMultilineText would draw is handed here as well.
    typedef void (*LineSink)(const char* line, float x, float y, char h_align, char v_align, void* context);
    static void SetLineSinkForTests(LineSink sink, void* context);

  private:
    char ParseLetter(void* face, int code, float scale_x, float scale_y, float offset_y, char hanging_quads);
    char CreateTextureFromData_DX9(int code, const EngUInt8* cell, int w, int h, int left, int top, EngInt32 advance,
                                   float scale_x, float scale_y, float offset_y, char hanging_quads);
    char CopySheetDataToTexture(int n);
    void FreeTables();
    void ResetFields();
    int OptionInt(int index) const { return options[index].i; }
    float OptionFloat(int index) const { return options[index].f; }

    char created;
    float height;
    _EngFontCreateOptionValue options[ENG_FONT_NUM_CREATE_OPTIONS];
    int* sheet_of_char;
    int char_count;
    int sheet_size;
    int sheet_count;
    float scale_x, scale_y;
    char scaled;
    float colour_r, colour_g, colour_b, colour_a;
    char colour_set;
    float line_advance;
    float char_widths[ENG_FONT_MAX_CHARS];
    int cursor_char_index;
    float cursor_x;
    char skip_chars;
    float skip_chars_x;
    EngTexture** sheet_texs_dx9;
    EngVertexBufferDX9** glyph_quads;
    _EngFontGlyphPlacement* placements;
    char two_channels;
    EngUInt8* sheet_data;

    // The packer's pen on the current sheet.
    int pack_x, pack_y, pack_row_height;
};

// The 3 x 3 binomial blur over a sheet's channels.
void BinomColor(int channels, int alpha_passes, int grey_passes, int width, int height, EngUInt8* data, EngUInt32 size);
void EngFontSetLogMissingChars(char on);

// Text-drawing preparation, one global state shared by all fonts: prepare, draw
// any number of strings, restore. Mode 0 draws in back-buffer pixels, mode 1 in
// the 640 x 480 layout, mode 2 under the caller's own transforms.
void EngFontPrepareForDrawingWithOrientation(int orientation, char mode);
void EngFontPrepareForDrawing(char mode);
void EngFontPrepareForDrawingPure2();
// Keeps a suitable preparation (result 1, prepared 0); else prepares (result 0, prepared 1).
char EngFontPrepareForDrawingWithOrientationIfNeeded(char ratioed, char* prepared);
void EngFontRestoreAfterDrawing();
char EngFontRestoreAfterDrawingIfNeeded();
void EngFontSaveAndUnPrepareStateOrRestoreAndPrepareState(char save);
// Whether text drawing is prepared, and in which mode.
bool EngFontIsPreparedForDrawing(char* mode);
