// A data file's JSON report through the real binary, and a line's or
// total's values in it by key: what the import tests compare with the
// sources' own figures.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support.h"

inline nlohmann::json reportjson(const std::string& name) {
    Ran r = korvanta("report " + name + " -f json");
    EXPECT_EQ(r.code, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false)["files"][0];
}

inline std::vector<double> values(const nlohmann::json& f, const std::string& key) {
    for (const char* part : {"statements", "totals"})
        for (const nlohmann::json& l : f[part])
            if (l["key"] == key) return l["value"].get<std::vector<double>>();
    ADD_FAILURE() << "no key " << key;
    return {};
}
