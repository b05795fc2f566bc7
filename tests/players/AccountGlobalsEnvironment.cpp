// The players' tests make accounts with their players, as the game does after
// its network glue has made the account module's settings at start-up.
#include <gtest/gtest.h>

#include "Account.h"

namespace
{
class AccountGlobalsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { Account_SetupGlobals(1, 1, 0, 1, 2); }
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new AccountGlobalsEnvironment);
} // namespace
