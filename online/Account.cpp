#include "Account.h"

#include "EngMemory.h"

Account::Account(GameRegistry* game, const char*) : m_game(game), m_country_code{} {}

Account::~Account() {}

bool Account::LoadFromUserFileIfExists(const char*) { return true; }

bool Account::SaveToUserFile(const char*) { return true; }

void Account::UpdateCountryCode(const char* code) { EngSafeStrcpy(m_country_code, code, sizeof(m_country_code)); }
