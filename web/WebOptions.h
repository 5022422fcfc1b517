#pragma once
// Where the show's web page listens and where its access token is kept, as the command line
// (`--http [ADDR:]PORT`, `--http-token-file FILE`) and the output config's [http] section give
// them. Plain value type and plain functions, any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace torvane {

struct TWebOptions {
    std::string Address = "127.0.0.1";  // any other address is the operator's choice
    uint16_t Port = 0;                  // 0: any free port (tests)
    std::string TokenFile;              // empty: DefaultTokenFile()
};

// Reads "[ADDR:]PORT" ("8080", "0.0.0.0:8080", "[::1]:8080") into options. Returns the reason
// when the text is not one; options are then unchanged.
std::string ParseHttpEndpoint(const std::string& text, TWebOptions& options);

// ~/.config/torvane/http-token ($XDG_CONFIG_HOME when set).
std::string DefaultTokenFile();

}  // namespace torvane
