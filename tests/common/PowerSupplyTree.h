#pragma once
// A power_supply folder for tests: supplies with the attribute files the
// kernel gives, in a temporary folder that the power layer reads instead of
// the system's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "PlatPower.h"

class PowerSupplyTree
{
  public:
    PowerSupplyTree()
    {
        char pattern[] = "/tmp/power_supply_XXXXXX";
        if (mkdtemp(pattern)) m_root = pattern;
        PlatPowerSetRootForTests(m_root.c_str());
    }
    ~PowerSupplyTree()
    {
        PlatPowerSetRootForTests(nullptr);
        if (!m_root.empty())
        {
            EXPECT_EQ(system(("rm -rf '" + m_root + "'").c_str()), 0);
        }
    }
    PowerSupplyTree(const PowerSupplyTree&) = delete;
    PowerSupplyTree& operator=(const PowerSupplyTree&) = delete;

    // One supply with its attributes (name, value), each written with the
    // kernel's newline.
    void Add(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        const std::string dir = m_root + "/" + name;
        mkdir(dir.c_str(), 0755);
        for (const auto& attribute : attributes)
        {
            FILE* file = fopen((dir + "/" + attribute.first).c_str(), "w");
            ASSERT_NE(file, nullptr);
            fprintf(file, "%s\n", attribute.second.c_str());
            fclose(file);
        }
    }
    // A laptop's battery that drains at the given charge, in energy units.
    void AddDrainingBattery(const std::string& name, int percent)
    {
        Add(name, {{"type", "Battery"},
                   {"scope", "System"},
                   {"status", "Discharging"},
                   {"energy_full_design", "50000000"},
                   {"energy_full", "50000000"},
                   {"energy_now", std::to_string(500000LL * percent)}});
    }
    const std::string& Root() const { return m_root; }

  private:
    std::string m_root;
};
