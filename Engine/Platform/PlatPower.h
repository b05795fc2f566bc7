#pragma once
// The computer's power supplies as the kernel lists them under
// /sys/class/power_supply: one record per supply, with the attributes the
// battery indicator reads. A value the supply does not give stays -1 (numbers)
// or empty (texts). Tests point the scan at a tree of their own.
#include "EngTypes.h"

#define PLAT_POWER_NAME_SIZE 64
#define PLAT_POWER_TEXT_SIZE 32
#define PLAT_POWER_MAX_SUPPLIES 32

struct PlatPowerSupply
{
    char name[PLAT_POWER_NAME_SIZE];
    char type[PLAT_POWER_TEXT_SIZE];           // "Battery", "Mains", "UPS", "USB", ...
    char scope[PLAT_POWER_TEXT_SIZE];          // "System", "Device", "Unknown" or empty
    char status[PLAT_POWER_TEXT_SIZE];         // "Charging", "Discharging", "Full", ...
    char capacity_level[PLAT_POWER_TEXT_SIZE]; // "Critical", "Low", "Normal", ...
    long long online;
    // Absolute capacities: energy in µWh or charge in µAh; capacity in percent.
    long long energy_now, energy_full, energy_full_design;
    long long charge_now, charge_full, charge_full_design;
    long long capacity;
    long long power_now;         // µW
    long long time_to_empty_now; // seconds
};

// Fills at most max records in name order; the number filled (0 when the
// folder cannot be read).
int PlatPowerListSupplies(PlatPowerSupply* out, int max);
// Null brings back the kernel's folder.
void PlatPowerSetRootForTests(const char* root);

// The computer's sleep and wake. The watch listens to logind's
// PrepareForSleep signal on the system bus and holds a delay lock, so that
// the program can leave the lobby before the computer sleeps; without a
// system bus or logind only waking is seen, from the boot clock (which runs
// on during sleep) getting ahead of the monotonic one by more than 5 s.
// The program frame polls it from its own thread.
enum PlatPowerSleepEvent
{
    PLAT_POWER_NO_EVENT = 0,
    PLAT_POWER_GOING_TO_SLEEP = 1,
    PLAT_POWER_WOKEN = 2,
};
#define PLAT_POWER_WAKE_JUMP_SECONDS 5.0

// True when logind is watched; false when only the clocks are.
bool PlatPowerStartSleepWatch(const char* who, const char* why);
void PlatPowerStopSleepWatch();
bool PlatPowerIsWatchingLogind();
// One event at most per call, oldest first.
int PlatPowerPollSleep();
// The program has done what it must before the computer sleeps: the delay
// lock goes, and the computer may sleep.
void PlatPowerSleepHandled();
// Test support: the boot and monotonic clocks in seconds (null: the kernel's).
void PlatPowerSetSleepClocksForTests(double (*boot)(), double (*monotonic)());
