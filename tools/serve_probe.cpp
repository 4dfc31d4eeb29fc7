// serve-probe: the live page's server on its own, with a fixed snapshot of an empty survey
// and a JSON of its version only, until standard input ends. For trying the page's files out
// and for the Windows build's test under Wine, before and beside the converter's --serve.
// Usage: serve-probe [[ADDR:]PORT]   (default 127.0.0.1 and a free port); prints the URL.
#include "serve/coverage_server.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>

int main(int argc, char** argv) {
    using namespace rangeconv;
    try {
        const serve::ServeAddress address =
            argc > 1 ? serve::parseServeAddress(argv[1]) : serve::ServeAddress{};
        serve::SnapshotRenderer renderer;
        renderer.json = [](const serve::CoverageSnapshot& snapshot) {
            return "{\"version\":" + std::to_string(snapshot.version) + ",\"state\":\"surveying\"}";
        };
        serve::SnapshotBoard board;
        serve::CoverageServer server(address, board, renderer);
        const coverage::Station station{51.47, -0.4543};
        auto snapshot = std::make_shared<serve::CoverageSnapshot>(survey::StationView(station));
        snapshot->station = station;
        board.publish(std::move(snapshot));
        std::cout << server.url() << std::endl;
        while (std::cin.get() != std::char_traits<char>::eof()) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "serve-probe: " << e.what() << "\n";
        return 1;
    }
}
