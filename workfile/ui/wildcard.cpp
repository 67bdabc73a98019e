// wildcard.cpp: matching names against wildcard patterns and mapping them between patterns.
#include "workfile/ui/wildcard.h"

#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The part of a name or pattern the matcher reads: up to the first blank or
// control character, at most 128 characters.
std::string_view matchedPart(std::string_view text)
{
    const auto end = std::find_if(text.begin(), text.end(), isBlankChar);
    text = text.substr(0, static_cast<std::size_t>(end - text.begin()));
    return text.substr(0, std::min<std::size_t>(text.size(), wildcardTextLimit));
}

// The name characters one wildcard of the source pattern matched.
struct Capture {
    std::size_t start = 0;  // in the name
    std::size_t length = 0; // 1 for '?'
};

// Whether a pattern character (not '*') matches a name character.
bool charMatches(char patternChar, char nameChar, bool foldCase)
{
    if (patternChar == '?' || patternChar == nameChar)
        return true;
    return foldCase && asciiLower(patternChar) == asciiLower(nameChar);
}

// Whether the segment (no '*') matches the name from position at; the
// captures of its '?' are appended when asked for.
bool segmentMatches(std::string_view name, std::size_t at, std::string_view segment, bool foldCase,
                    std::vector<Capture> *captures)
{
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (!charMatches(segment[i], name[at + i], foldCase))
            return false;
    }
    if (captures) {
        for (std::size_t i = 0; i < segment.size(); ++i) {
            if (segment[i] == '?')
                captures->push_back({at + i, 1});
        }
    }
    return true;
}

// The matcher, collecting for each wildcard of the pattern, in order, what it
// matched when captures is given.
bool matchPattern(std::string_view name, std::string_view pattern, bool foldCase,
                  std::vector<Capture> *captures)
{
    const std::size_t n = name.size();
    const std::size_t m = pattern.size();
    // 1. The prefix before the first '*'.
    std::size_t k = 0;
    for (; k < m && pattern[k] != '*'; ++k) {
        if (k == n || !charMatches(pattern[k], name[k], foldCase))
            return false;
        if (captures && pattern[k] == '?')
            captures->push_back({k, 1});
    }
    if (k == m)
        return n == m;
    // 2. Segments after each run of '*'.
    std::size_t position = k;
    for (;;) {
        while (k < m && pattern[k] == '*') {
            if (captures)
                captures->push_back({position, 0});
            ++k;
        }
        if (k == m) {
            if (captures)
                captures->back().length = n - position;
            return true;
        }
        const std::size_t segmentEnd = std::min(pattern.find('*', k), m);
        const std::string_view segment = pattern.substr(k, segmentEnd - k);
        std::size_t found = std::string_view::npos;
        if (segmentEnd == m) {
            // The last segment is anchored at the end of the name.
            if (n - position < segment.size())
                return false;
            found = n - segment.size();
            if (!segmentMatches(name, found, segment, foldCase, nullptr))
                return false;
        } else {
            for (std::size_t at = position; at + segment.size() <= n; ++at) {
                if (segmentMatches(name, at, segment, foldCase, nullptr)) {
                    found = at;
                    break;
                }
            }
            if (found == std::string_view::npos)
                return false;
        }
        if (captures) {
            captures->back().length = found - position;
            (void)segmentMatches(name, found, segment, foldCase, captures);
        }
        position = found + segment.size();
        if (segmentEnd == m)
            return true;
        k = segmentEnd;
    }
}

// Whether the destination's wildcards are the source's, in kind and order, and
// no two '*' of the source stand side by side (only '?' between).
bool patternsConsistent(std::string_view source, std::string_view destination)
{
    std::size_t j = 0;
    bool afterStar = false;
    for (const char c : source) {
        if (c != '*' && c != '?') {
            afterStar = false;
            continue;
        }
        if (c == '*') {
            if (afterStar)
                return false;
            afterStar = true;
        }
        const char other = c == '*' ? '?' : '*';
        while (j < destination.size() && destination[j] != c) {
            if (destination[j] == other)
                return false;
            ++j;
        }
        if (j == destination.size())
            return false;
        ++j;
    }
    return destination.substr(j).find_first_of("*?") == std::string_view::npos;
}

} // namespace

bool wildcardMatch(std::string_view name, std::string_view pattern, bool foldCase)
{
    return matchPattern(matchedPart(name), matchedPart(pattern), foldCase, nullptr);
}

bool wildcardMatchNoCase(std::string_view name, std::string_view pattern)
{
    return wildcardMatch(name, pattern, true);
}

bool mapWildcardName(std::string_view name, vstring &result, std::string_view sourcePattern,
                     std::string_view destinationPattern)
{
    name = matchedPart(name);
    sourcePattern = matchedPart(sourcePattern);
    destinationPattern = matchedPart(destinationPattern);
    if (!patternsConsistent(sourcePattern, destinationPattern)) {
        setErrorCode(errInconsistentWildcards);
        return false;
    }
    std::vector<Capture> captures;
    if (!matchPattern(name, sourcePattern, true, &captures))
        return false;
    std::string mapped;
    std::size_t next = 0; // the capture of the next destination wildcard
    for (const char c : destinationPattern) {
        if (c != '*' && c != '?') {
            mapped += c;
            continue;
        }
        const Capture &capture = captures[next++];
        mapped += name.substr(capture.start, capture.length);
    }
    result = vstring(mapped);
    return true;
}

} // namespace zolvin
