// The state a run left: every global of the explorer as JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace dump {

// Every global of the explorer under its own name, plus "palette".
nlohmann::json state_json();

// A state_json() plus "exited" (the program ended by itself) and "exit_status", doubles with
// 17 significant digits.
bool write_json(const std::string& path, nlohmann::json state, bool exited, int exit_status,
                std::string& error);

}  // namespace dump
