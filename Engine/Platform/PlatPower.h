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
