// ftp_client_test.cpp: the FTP client against the stand-in server on 127.0.0.1.
#include "platform/net/ftp_client.h"

#include "platform/testing/ftp_test_server.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zolvin::platform {
namespace {

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in: only
// when expanded in the test body does it end the test. The do-while makes it one statement that
// takes a semicolon.
#define REQUIRE_FTP_SERVER()                                                                       \
    do {                                                                                           \
        std::string reason;                                                                        \
        if (!FtpTestServer::available(reason))                                                     \
            GTEST_SKIP() << reason;                                                                \
    } while (false)

// Steps the operation to its end (a real-time limit keeps a fault from hanging the test).
FtpOutcome runToEnd(FtpClient &client)
{
    // The steady clock keeps a change of the wall time from moving the deadline. It is compared
    // between steps, so it bounds their sum and not the length of one step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const FtpOutcome outcome = client.step(250);
        // Every kind but running ends the loop, failures included, so each test compares the kind
        // itself.
        if (outcome.kind != FtpOutcomeKind::running)
            return outcome;
        // This outcome is built here and not by the client, so client.lastOutcome() does not carry
        // its text.
        if (std::chrono::steady_clock::now() > deadline)
            return {FtpOutcomeKind::serverError, 0, "test limit reached"};
    }
}

FtpTestServerOptions serverOptions(bool tls, double jobDelay = 0)
{
    FtpTestServerOptions options;
    options.tls = tls;
    options.jobDelay = jobDelay;
    return options;
}

// The tls flag here sets the client's side only. The server has its own in serverOptions, so a
// test can pair a login that wants TLS with a server that has none.
FtpLogin loginFor(const FtpTestServer &server, bool tls)
{
    FtpLogin login;
    login.host = server.hostAndPort();
    login.user = "ftp";
    login.password = "me";
    login.useTLS = tls;
    login.caFile = tls ? server.certificate() : std::string();
    return login;
}

TEST(FtpClient, StoresListsAndRetrievesOverTLS)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(true, -1));
    ASSERT_TRUE(server.started()) << server.startError();
    std::filesystem::create_directories(server.root() + "/output/me1234");
    std::filesystem::create_directories(server.root() + "/output/other");

    FtpClient client;
    std::vector<std::string> events;
    client.setEventSink([&](const std::string &line) { events.push_back(line); });
    // Each operation goes in two parts: a begin call that must return true, then runToEnd stepping
    // it to an outcome. Steps that later ones build on use ASSERT, which ends the test at once.
    ASSERT_TRUE(client.beginLogin(loginFor(server, true)));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded) << client.lastOutcome().text;
    EXPECT_TRUE(client.loggedIn());

    ASSERT_TRUE(client.beginChangeDirectory("/input"));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded);
    const std::string sent = "line one\r\nline two\r\n";
    std::size_t offset = 0;
    ASSERT_TRUE(client.beginStore(
        "server1",
        [&](char *buffer, std::size_t room) {
            // Hands out the text piecewise. The 20 bytes with a room of 8 go as 8, 8 and 4, then
            // 0. The count is never above what is left, so offset stops at sent.size() and the
            // unsigned subtraction cannot wrap.
            const std::size_t count = std::min(room, sent.size() - offset);
            std::copy_n(sent.data() + offset, count, buffer);
            offset += count;
            return count;
        },
        static_cast<std::int64_t>(sent.size())));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded) << client.lastOutcome().text;
    EXPECT_EQ(server.request("server1"), (std::vector<std::string>{"line one", "line two"}));

    // The text type: the server stores and sends lines with its own line ends.
    std::string received;
    ASSERT_TRUE(client.beginRetrieve("server1", [&](const char *data, std::size_t size) {
        received.append(data, size);
        return true;
    }));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded);
    // Dropping each '\r' lets the check hold for either line end, CR LF or LF alone.
    std::erase(received, '\r');
    EXPECT_EQ(received, "line one\nline two\n");

    // A relative path: it reaches /output only because the session was moved to /input above.
    ASSERT_TRUE(client.beginNameList("../output"));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded);
    EXPECT_NE(client.listing().find("me1234"), std::string::npos);
    EXPECT_NE(client.listing().find("other"), std::string::npos);

    // A 550 answer comes back with the server's text.
    ASSERT_TRUE(client.beginRetrieve("nosuch", [](const char *, std::size_t) { return true; }));
    const FtpOutcome missing = runToEnd(client);
    EXPECT_EQ(missing.kind, FtpOutcomeKind::serverError);
    EXPECT_EQ(missing.replyCode, 550);
    EXPECT_NE(missing.text.find("550"), std::string::npos);

    // Logging out comes before the last checks, so that QUIT is among the commands the server got
    // and the events cover the whole session.
    client.logout();
    EXPECT_TRUE(server.received("QUIT"));
    for (const std::string &event : events)
        EXPECT_EQ(event.find("PASS"), std::string::npos) << event;
}

TEST(FtpClient, RefusesToSendThePasswordToAServerWithoutTLS)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(false));
    ASSERT_TRUE(server.started()) << server.startError();
    FtpClient client;
    ASSERT_TRUE(client.beginLogin(loginFor(server, true)));
    EXPECT_EQ(runToEnd(client).kind, FtpOutcomeKind::serverError);
    client.logout();
    // AUTH shows that the client got as far as asking for TLS. Without this check, the missing
    // PASS could also come from a connection that never worked.
    EXPECT_TRUE(server.received("AUTH"));
    EXPECT_FALSE(server.received("PASS"));

    // Plain only when asked for.
    FtpClient plain;
    // The server is the same and only the client's flag differs, so the refusal above came from
    // the client's demand for TLS and not from the user or password.
    ASSERT_TRUE(plain.beginLogin(loginFor(server, false)));
    EXPECT_EQ(runToEnd(plain).kind, FtpOutcomeKind::succeeded) << plain.lastOutcome().text;
}

TEST(FtpClient, TellsARefusedConnectionAndAnUntrustedCertificate)
{
    REQUIRE_FTP_SERVER();
    // A port that was free a moment ago: nothing listens there any more.
    int freePort = 0;
    {
        // The inner scope ends this server before the client connects, while its port number lives
        // on in freePort.
        FtpTestServer server(serverOptions(false));
        ASSERT_TRUE(server.started()) << server.startError();
        freePort = server.port();
    }
    FtpClient client;
    FtpLogin refused;
    refused.host = "127.0.0.1:" + std::to_string(freePort);
    refused.useTLS = false;
    ASSERT_TRUE(client.beginLogin(refused));
    EXPECT_EQ(runToEnd(client).kind, FtpOutcomeKind::refused);

    FtpTestServer server(serverOptions(true));
    ASSERT_TRUE(server.started()) << server.startError();
    FtpLogin login = loginFor(server, true);
    login.caFile.clear(); // the self-made certificate is then not trusted
    // The client that was just refused is used again: a failed login must leave it able to begin
    // another.
    ASSERT_TRUE(client.beginLogin(login));
    EXPECT_EQ(runToEnd(client).kind, FtpOutcomeKind::serverError);
    client.logout();
    EXPECT_FALSE(server.received("PASS"));
}

TEST(FtpClient, StopsAListingAboveTheLimit)
{
    REQUIRE_FTP_SERVER();
    FtpTestServer server(serverOptions(false));
    ASSERT_TRUE(server.started()) << server.startError();
    // 12,000 names of 100 characters: about 1.2 MB of listing.
    const std::string folder = server.root() + "/output";
    for (int index = 0; index < 12000; ++index) {
        std::string name = std::to_string(index);
        // Pads on the left to 100 characters: index 7 becomes 99 'x' and "7", index 11999 becomes
        // 95 'x' and five digits. The names stay distinct, and with one line end character each
        // they come to 12000 x 101 = 1,212,000 bytes, above 1,048,576.
        name.insert(0, 100 - name.size(), 'x');
        // The temporary stream closes at the end of the statement, so the loop never holds more
        // than one file open.
        std::ofstream(folder + "/" + name).put('\n');
    }
    FtpClient client;
    ASSERT_TRUE(client.beginLogin(loginFor(server, false)));
    ASSERT_EQ(runToEnd(client).kind, FtpOutcomeKind::succeeded);
    ASSERT_TRUE(client.beginNameList("/output"));
    const FtpOutcome outcome = runToEnd(client);
    EXPECT_EQ(outcome.kind, FtpOutcomeKind::listingTooBig);
    EXPECT_NE(outcome.text.find("1048576"), std::string::npos) << outcome.text;
}

} // namespace
} // namespace zolvin::platform
