#include "PlatLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
bool TakeCode(const char* from, char out[3])
{
    if (!from || !isalpha((unsigned char)from[0]) || !isalpha((unsigned char)from[1])) return false;
    out[0] = (char)toupper((unsigned char)from[0]);
    out[1] = (char)toupper((unsigned char)from[1]);
    out[2] = 0;
    return true;
}

// The name the C library would take the address locale from, by the usual
// order of the variables.
const char* AddressLocaleName()
{
    const char* names[] = {"LC_ALL", "LC_ADDRESS", "LANG"};
    for (const char* name : names)
    {
        const char* value = getenv(name);
        if (value && value[0]) return value;
    }
    return nullptr;
}

// "ll_CC", "ll_CC.charset" or "ll_CC@modifier": the two letters after the
// first underscore, when they end there.
bool CodeFromLocaleName(const char* name, char out[3])
{
    if (!name) return false;
    const char* underscore = strchr(name, '_');
    if (!underscore) return false;
    const char* code = underscore + 1;
    const char end = code[0] && code[1] ? code[2] : 'x';
    if (end != 0 && end != '.' && end != '@') return false;
    return TakeCode(code, out);
}
} // namespace

bool PlatGetLocaleCountryCode(char out[3])
{
    out[0] = 0;
    locale_t locale = newlocale(LC_ADDRESS_MASK, "", (locale_t)0);
    if (locale)
    {
        const char* code = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, locale);
        const bool found = code && strlen(code) == 2 && TakeCode(code, out);
        freelocale(locale);
        if (found) return true;
    }
    return CodeFromLocaleName(AddressLocaleName(), out);
}
