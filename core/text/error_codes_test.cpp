// error_codes_test.cpp: the list of error codes against the string table.
#include "core/text/error_codes.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zolvin {
namespace {

// Each code is shown as the list says: its own text, the "Internal Error" text
// for the internal range, or no text at all.
TEST(ErrorCodesTest, EveryCodeHasTheTextItIsShownWith)
{
    for (const ErrorCodeEntry &entry : errorCodeTable) {
        SCOPED_TRACE(std::string(entry.name) + " = " + std::to_string(entry.code));
        const char *own = stringTableText(2000 + entry.code);
        switch (entry.shown) {
        case ErrorTextKind::text:
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own[0], '\0');
            break;
        case ErrorTextKind::internal:
            EXPECT_TRUE(entry.code == errNoObject ||
                        (entry.code > errInternal && entry.code <= 599));
            EXPECT_EQ(own, nullptr);
            EXPECT_NE(stringTableText(2000 + errInternal), nullptr);
            break;
        case ErrorTextKind::none:
            EXPECT_EQ(own, nullptr);
            break;
        }
    }
}

TEST(ErrorCodesTest, NoNumberIsNamedTwiceAndTheListIsInNumberOrder)
{
    std::set<int> seen;
    int previous = -1;
    for (const ErrorCodeEntry &entry : errorCodeTable) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(seen.insert(entry.code).second);
        EXPECT_GT(entry.code, previous);
        previous = entry.code;
    }
    EXPECT_EQ(errorCodeTable[0].code, errNone);
}

// The internal codes and the silent ones are shown as the message rules say.
TEST(ErrorCodesTest, InternalAndUntextedCodesShowAsTheMessageRulesSay)
{
    clearError();
    for (const ErrorCodeEntry &entry : errorCodeTable) {
        SCOPED_TRACE(entry.name);
        forceError(entry.code, vstring("S"), vstring());
        const std::string message = errorMessageText().c_str();
        if (entry.code == errNone || entry.code == errSilent)
            EXPECT_TRUE(message.empty());
        else if (entry.shown == ErrorTextKind::internal)
            EXPECT_NE(message.find("Internal Error " + std::to_string(entry.code)),
                      std::string::npos);
        else if (entry.shown == ErrorTextKind::none)
            EXPECT_EQ(message, "S");
        else
            EXPECT_NE(message.find(stringTableText(2000 + entry.code)), std::string::npos);
        clearError();
    }
}

} // namespace
} // namespace zolvin
