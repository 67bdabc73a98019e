// johansen_peer_testing_internal.h: the peer files of the Johansen tests (testdata/*_cajo.txt of
// urca's ca.jo and testdata/*_gretl.txt of gretl's vecm), read by the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::johansen_testing {

using PeerLines = std::map<std::string, std::vector<double>>;

// The lines "<case> <source> <name> <values>" of a file of var/coint/testdata, keyed by
// "<case> <source> <name>"; empty when the file is missing.
inline PeerLines readPeerLines(const std::string &file)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/coint/testdata/" + file);
    PeerLines out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string trendCase, source, name;
        words >> trendCase >> source >> name;
        std::vector<double> values;
        for (double value = 0.0; words >> value;)
            values.push_back(value);
        out[trendCase + " " + source + " " + name] = values;
    }
    return out;
}

// The values under the key; a failure and an empty vector when there are none.
inline const std::vector<double> &peerValues(const PeerLines &lines, const std::string &key)
{
    static const std::vector<double> none;
    const auto found = lines.find(key);
    EXPECT_NE(found, lines.end()) << key;
    return found == lines.end() ? none : found->second;
}

// The files, read once.
inline const PeerLines &peerFile(const char *file)
{
    static std::map<std::string, PeerLines> files;
    auto found = files.find(file);
    if (found == files.end())
        found = files.emplace(file, readPeerLines(file)).first;
    return found->second;
}

// The letter of a trend case code 0-4 (C, D, E, A, B), as the peer files name the cases.
inline std::string caseLetter(int trendCase)
{
    return std::string(1, "CDEAB"[trendCase]);
}

} // namespace zolvin::johansen_testing
