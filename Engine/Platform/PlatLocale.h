#pragma once
// The computer's own country as the user's locale names it: the two-letter
// code of the address locale, else the country part of the locale's name
// ("en_GB.UTF-8" gives "GB") when that locale is not installed. The program's
// own locale is never changed to find it.

// Fills out (3 bytes: two upper-case letters and a zero) and returns true
// when the locale names a country; "C", "POSIX" and names without a country
// give false and an empty text.
bool PlatGetLocaleCountryCode(char out[3]);
