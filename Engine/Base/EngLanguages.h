#pragma once
// Language texts. Every text the program shows comes from language files:
// lines of a token, '=' and its text, one file per language, named after the
// language's English name ("English.txt"), in every registered texts
// directory. A token may hold several sub-texts separated by '#'. A token that
// the current language lacks is taken from English.
//
// Texts handed out belong to the module and stay valid until
// EngLanguagesReleaseAll, also when more texts load or the language changes.
// Main thread only.
#include <cstddef>
#include <vector>

#include "EngTypes.h"

class EngLangSubTextC
{
  public:
    EngLangSubTextC() = default;
    ~EngLangSubTextC();
    EngLangSubTextC(const EngLangSubTextC&) = delete;
    EngLangSubTextC& operator=(const EngLangSubTextC&) = delete;

    bool SetText(const char* text);
    const char* GetText() const { return text ? text : ""; }

  private:
    char* text = nullptr;
};

class EngLangTextC
{
  public:
    EngLangTextC() = default;
    ~EngLangTextC();
    EngLangTextC(const EngLangTextC&) = delete;
    EngLangTextC& operator=(const EngLangTextC&) = delete;

    bool SetToken(const char* token);
    const char* GetToken() const { return token ? token : ""; }
    // Appends a sub-text (copied); false when memory ran out.
    bool AddSubText(const char* text);
    int GetNumSubTexts() const { return (int)sub_texts.size(); }
    const char* GetSubText(int index) const { return sub_texts[(size_t)index]->GetText(); }

  private:
    char* token = nullptr;
    std::vector<EngLangSubTextC*> sub_texts;
};

class EngLangInfoC
{
  public:
    EngLangInfoC() = default;
    ~EngLangInfoC();
    EngLangInfoC(const EngLangInfoC&) = delete;
    EngLangInfoC& operator=(const EngLangInfoC&) = delete;

    bool SetNameInEnglish(const char* name);
    bool SetNameInEnglishWithLen(const char* name, int length);
    bool SetNameNative(const char* name);
    bool SetFlagCountryCode(const char* code);

    const char* GetNameInEnglish() const { return name_in_english ? name_in_english : ""; }
    const char* GetNameNative() const { return name_native ? name_native : ""; }
    const char* GetNameEnglishDisplay() const { return name_english_display ? name_english_display : ""; }
    const char* GetFlagCountryCode() const { return flag_country_code ? flag_country_code : ""; }

  private:
    char* name_in_english = nullptr;
    char* name_native = nullptr;
    char* name_english_display = nullptr;
    char* flag_country_code = nullptr;
};

class EngLangPathC
{
  public:
    EngLangPathC() = default;
    ~EngLangPathC();
    EngLangPathC(const EngLangPathC&) = delete;
    EngLangPathC& operator=(const EngLangPathC&) = delete;

    bool SetPath(const char* path);
    const char* GetPath() const { return path ? path : ""; }

  private:
    char* path = nullptr;
};

// Set-up, in the order of use.
bool EngLanguagesInit(const char* texts_directory, const char* preferred_name, char only_english);
bool EngLanguagesInitAddExtraTextsPath(const char* directory);
bool EngLanguagesAddCommonTextsPath();
bool EngLanguagesAddCardsTextsPath();
// Ends the set-up and loads the current language from every directory; false
// when a file could not be read.
bool EngLanguagesInitFinished();
bool EngLanguagesAddTextsPath(const char* directory);
void EngLanguagesReleaseAll();

// Languages.
bool EngLanguagesSetCurrentLanguage(int language);
int EngLanguagesGetCurrentLanguageNumber();
bool EngLangCheckIfCurrentLangEnglish();
bool EngLanguagesAreLoaded();
int EngLanguagesGetNumLanguages();
const char* EngLanguagesGetLanguageNameNative(int language);
const char* EngLanguagesGetLanguageFlagCountryCode(int language);
const char* EngLanguagesGetCurrentLanguageNameInEnglish();
const char* EngLanguagesGetCurrentFlagCountryCode();
bool EngLanguagesSetLangNameStringToEnglish(char* name, char keep_if_set, char warn_if_empty);

// Look-ups; token names are compared case-sensitively.
int EngLanguagesGetTokenNumForToken(const char* token, int sub_text, char fallback);
const char* EngLanguagesGetString(const char* token, int sub_text);
const char* EngLanguagesGetStringForToken(const char* token);
const char* EngLanguagesGetString(int token_num, int sub_text);
const char* EngLanguagesGetStringForTokenNum(int token_num);
const char* EngLanguagesGetStringOrDefault(const char* token, const char* default_text);
bool EngLanguagesDoesTokenSubTextExist(const char* token, int sub_text);
bool EngLanguagesDoesTokenExist(const char* token);
int EngLanguagesFindTokenNum(const char* token, char fallback);
int EngLanguagesGetTokenNumAndNumSubTextsForToken(const char* token, int* num_sub_texts);
const char* EngLanguagesGetTokenName(int token_num);

// Markers "%1", "%2", "%3": the first of each is replaced by its value.
bool EngLanguagesSetStringFromTokenWith2Args(const char* token, const char* value1, const char* value2, char* buffer,
                                             int size);
bool EngLanguagesSetStringFromTokenWith1Arg(const char* token, const char* value, char* buffer, int size);
// New texts, freed by the caller with EngFree.
char* EngLanguagesAllocAndSetStringFromTokenWith3Args(const char* token, const char* value1, const char* value2,
                                                      const char* value3);
char* EngLanguagesAllocAndSetStringFromTokenWith1Arg(const char* token, const char* value);
char* EngLangChangeNewLinesToSlashNsInString(const char* text, char quotes);

// Lower level.
bool EngLangParseLanguage(int language, char header_only);
bool EngLangParseLanguageFile(const char* path, int language, char header_only);
// UTF-8 pairs of U+00A1 to U+00FF (not U+00AD) become their single byte; when
// there was one, every other byte above 127 is dropped. In place.
void ConvertUtf8ToExtendedAscii(char* line);
// Lists what a translation lacks against English, as raw log lines.
void EngLangCheckTranslation();
