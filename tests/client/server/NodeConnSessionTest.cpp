// A whole session against the protocol test server: redirect, security
// string, hello, keep-alive, status, account statuses, sign-in checks and the
// watchdogs, all on the injected clock.
#include "tests/client/server/LinkHarness.h"

#include "include/system/SystemInfo.h"
#include "include/text/Utf8.h"
#include "tests/client/core/FailingReads.h"
#include "tests/client/library/ScanHarness.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/core/SequenceRandom.h"

#include <gtest/gtest.h>

#include <set>

using namespace testsupport;

namespace {

// Joins the server's problem reports one per line, so an EXPECT_EQ against "" prints every report
// on failure.
std::string Problems(const TestServer& server) {
    std::string all;
    for (const std::string& problem : server.Problems())
        all += problem + "\n";
    return all;
}

} // namespace

TEST(NodeConnSessionTest, NormalSessionGoesThroughTheRedirectorToAHello) {
    LinkHarness h;
    ASSERT_TRUE(h.serverStarted);
    h.scanner.numFiles = 3;
    h.owner.searchRunning = true;
    // Read before connecting: the hello must carry this value plus one.
    const uint32_t serialBefore = h.link->GetSessionSerial();
    ASSERT_TRUE(h.Connect());
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_HELLO); }));

    std::optional<ReceivedMessage> first = h.server.PopNext();
    ASSERT_TRUE(first && first->Is(ClientMsg::MSG_SECURITY_STRING_REQUEST));
    EXPECT_TRUE(first->viaRedirector);
    // The first request: server value 0 and the scanner's file count.
    EXPECT_EQ(12, first->declaredLength);
    EXPECT_EQ(std::string("\0\0\0\0\0\0\0\x03", 8), first->payload);

    std::optional<ReceivedMessage> second = h.server.PopNext();
    ASSERT_TRUE(second && second->Is(ClientMsg::MSG_SECURITY_STRING_REQUEST));
    EXPECT_FALSE(second->viaRedirector);
    ASSERT_TRUE(second->As<msg::SecurityStringRequest>());

    std::optional<ReceivedMessage> helloMessage = h.server.PopNextOf(ClientMsg::MSG_HELLO);
    ASSERT_TRUE(helloMessage);
    const msg::Hello* hello = helloMessage->As<msg::Hello>();
    ASSERT_TRUE(hello) << helloMessage->Describe();
    EXPECT_EQ("alice", hello->userName);
    EXPECT_EQ(testsupport::SaltedDigest("s4lt-9f3e", "cred-1"), hello->passwordDigest);
    EXPECT_EQ(HelloCheckValue("alice", "127.0.0.1"), hello->helloCheck);
    EXPECT_EQ(serialBefore + 1, hello->sessionSerial);
    EXPECT_EQ("127.0.0.1", hello->localIP);
    EXPECT_EQ(35u, hello->protocolVersion);
    EXPECT_EQ(LinkHarness::kSessionSalt, hello->sessionSalt);
    EXPECT_EQ("", hello->oneTimePassword);
    EXPECT_TRUE(hello->searchRunning);
    EXPECT_EQ(h.scanner.GetChangeStamp(), hello->changeStamp);
    EXPECT_EQ("", Problems(h.server));

    EXPECT_TRUE(h.link->HasConnectedOnce());
    EXPECT_EQ("web-login-7", h.owner.webSecret);
    EXPECT_NE(std::wstring::npos, h.link->GetStatusLine().find(L"gr: 1"));
}

TEST(NodeConnSessionTest, SystemInformationIsReadOncePerConnectionAndSentAsRead) {
    int reads = 0;
    // Every read differs, in size too, as files edited meanwhile would.
    auto reader = [&reads] {
        // Each call yields text sized by its call number. A hello built with an earlier read's
        // sizes would therefore not match the second read's 200 'p' (100 × 2).
        ++reads;
        HelloSystemInfo info;
        info.osDescription = "os-" + std::to_string(reads);
        info.mp3Player = std::wstring(100 * static_cast<size_t>(reads), L'p');
        info.m3uPlayer = L"list-" + std::to_wstring(reads);
        return info;
    };
    LinkHarness h(DefaultServerOptions(), true, nullptr, reader);
    ASSERT_TRUE(h.Connect());
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_HELLO); }));
    h.Pump(20);
    EXPECT_EQ(2, reads); // the redirector's connection and the server's
    std::optional<ReceivedMessage> hello = h.server.PopNextOf(ClientMsg::MSG_HELLO);
    ASSERT_TRUE(hello && hello->As<msg::Hello>());
    // The hello carries the second read, the one made for the server's connection.
    EXPECT_EQ("os-2", hello->As<msg::Hello>()->osDescription);
    EXPECT_EQ(std::string(200, 'p'), hello->As<msg::Hello>()->mp3Player);
    EXPECT_EQ("list-2", hello->As<msg::Hello>()->m3uPlayer);
    EXPECT_EQ("", Problems(h.server));
}

TEST(NodeConnSessionTest, HelloThatCanNeverFitClosesTheConnectionInsteadOfWaiting) {
    auto reader = [] {
        HelloSystemInfo info;
        info.osDescription = "Linux";
        // 40000 wide characters cannot fit, so the link fails the connection instead of waiting
        // for room in its buffer.
        info.mp3Player = std::wstring(40000, L'x');
        return info;
    };
    LinkHarness h(DefaultServerOptions(), true, nullptr, reader);
    h.link->Start(NCM_NORMAL, L"alice", L"cred-1");
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->GetFailures() > 0; }));
    EXPECT_TRUE(h.log.Contains("The reply to a type 55 message needs 40"));
    EXPECT_FALSE(h.server.HasReceived(ClientMsg::MSG_HELLO));
    EXPECT_NE(NC_CONNECTED, h.link->GetState());
}

TEST(NodeConnSessionTest, PingIsAnsweredAndStatusGoesOutEveryTwentySeconds) {
    LinkHarness h;
    ASSERT_TRUE(h.Connect());
    // A raw frame from the server, which the test expects to be answered with a pong.
    h.server.SendRaw(std::string("\xDE\xED\x00\x04\x00\x08", 6));
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_PONG); }));
    std::optional<ReceivedMessage> pong = h.server.PopNextOf(ClientMsg::MSG_PONG);
    EXPECT_EQ(4, pong->declaredLength);
    EXPECT_EQ("", pong->payload);

    const int before = h.server.CountReceived(ClientMsg::MSG_STATUS);
    // Status goes out every 20 s: at 21 s one has gone out, at 31 s still only that one, and at 42
    // s the second.
    h.AdvanceSecs(21);
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.CountReceived(ClientMsg::MSG_STATUS) == before + 1; }));
    h.AdvanceSecs(10);
    h.Pump(50);
    EXPECT_EQ(before + 1, h.server.CountReceived(ClientMsg::MSG_STATUS));
    h.AdvanceSecs(11);
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.CountReceived(ClientMsg::MSG_STATUS) == before + 2; }));

    std::optional<ReceivedMessage> status = h.server.PopNextOf(ClientMsg::MSG_STATUS);
    ASSERT_TRUE(status);
    uint32_t idle = 0;
    uint8_t ac = 0, battery = 0;
    // The test reads the machine's AC and battery state itself, so the expected payload matches
    // what this machine reports, as long as that state does not change meanwhile.
    GetUserIdleInfo(idle, ac, battery);
    EXPECT_EQ(12, status->declaredLength);
    EXPECT_EQ(std::string("\xFF\xFF\xFF\xFF", 4) + static_cast<char>(ac) + static_cast<char>(battery) +
                  std::string("\0\0", 2),
              status->payload);
}

TEST(NodeConnSessionTest, AccountStatusEndsTheSessionWithoutReconnecting) {
    // A fresh harness per code, so each code starts a new session.
    for (uint32_t code : {1u, 2u, 3u}) {
        LinkHarness h;
        ASSERT_TRUE(h.Connect());
        const int accepted = h.server.AcceptedCount();
        msg::AccountStatus status;
        status.status = code;
        h.server.Send(status);
        ASSERT_TRUE(h.PumpUntil([&] { return !h.owner.statuses.empty(); }));
        EXPECT_EQ(std::vector<int>({static_cast<int>(code)}), h.owner.statuses);
        // The mode is reset, and even after 120 s no new connection is accepted.
        EXPECT_EQ(NCM_NOT_SET, h.link->GetConnMode());
        h.AdvanceSecs(120);
        h.Pump(100);
        EXPECT_EQ(NC_NOT_CONNECTED, h.link->GetState());
        EXPECT_EQ(accepted, h.server.AcceptedCount());
        EXPECT_EQ("", h.owner.webSecret); // forgotten with the session
    }
}

TEST(NodeConnSessionTest, SignInChecksAreAnsweredToTheCore) {
    struct Case {
        int mode;
        std::wstring secret;
        uint32_t status;
        std::string text;
        std::wstring credential; // what the core is given
    } cases[] = {
        {NCM_ONETIME_LOGIN, L"one-time-1", 16, "srv-cred", L"srv-cred"},
        {NCM_ONETIME_LOGIN, L"one-time-1", 2, "", L"one-time-1"},
        {NCM_LOGIN, L"typed-pw", 1, "ignored", Utf8ToWide(testsupport::PasswordDigest("typed-pw"))},
    };
    // Status 16 hands the core the server's text. Status 2 hands back the typed one-time secret. A
    // plain login hands over the password's digest and ignores the server's text. Only one-time
    // checks set asGiven.
    for (const Case& c : cases) {
        TestServerOptions options = DefaultServerOptions();
        options.replies.accountCheckStatus = c.status;
        options.replies.accountCheckText = c.text;
        // A new harness per case, since the server's replies are set when the harness is built.
        LinkHarness h(options);
        h.link->Start(c.mode, L"alice", c.secret);
        ASSERT_TRUE(h.PumpUntil([&] { return !h.owner.answers.empty(); })) << c.status;
        EXPECT_EQ(static_cast<int>(c.status), h.owner.answers[0].result);
        EXPECT_EQ(c.credential, h.owner.answers[0].credential);
        EXPECT_EQ(c.mode, h.owner.answers[0].mode);
        // Each check ends the mode, and no hello is ever sent.
        EXPECT_EQ(NCM_NOT_SET, h.link->GetConnMode());
        std::optional<ReceivedMessage> check = h.server.PopNextOf(ClientMsg::MSG_ACCOUNT_CHECK);
        ASSERT_TRUE(check && check->As<msg::AccountCheck>());
        // The frame declares the true length of the body.
        EXPECT_EQ(check->payload.size() + 4, check->declaredLength);
        EXPECT_EQ(c.mode == NCM_ONETIME_LOGIN ? 1 : 0, check->As<msg::AccountCheck>()->asGiven);
        EXPECT_EQ("", Problems(h.server));
        EXPECT_FALSE(h.server.HasReceived(ClientMsg::MSG_HELLO));
    }
}

TEST(NodeConnSessionTest, UnansweredSignInCheckEndsWithResultThirtyTwoAfterAMinute) {
    LinkHarness h;
    h.link->Start(NCM_ONETIME_LOGIN, L"alice", L"one-time-1");
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_ACCOUNT_CHECK); }));
    // 60 s is not enough. The 61st second gives result 32 with an empty credential, and then the
    // connection is closed on both ends.
    h.AdvanceSecs(60);
    h.Pump(20);
    EXPECT_TRUE(h.owner.answers.empty());
    h.AdvanceSecs(1);
    ASSERT_TRUE(h.PumpUntil([&] { return !h.owner.answers.empty(); }));
    ASSERT_EQ(1u, h.owner.answers.size());
    EXPECT_EQ(32, h.owner.answers[0].result);
    EXPECT_EQ(L"", h.owner.answers[0].credential);
    EXPECT_EQ(NCM_ONETIME_LOGIN, h.owner.answers[0].mode);
    ASSERT_TRUE(h.PumpUntil(
        [&] { return h.link->GetState() == NC_NOT_CONNECTED && h.server.OpenConnectionCount() == 0; }));
}

TEST(NodeConnSessionTest, SilentServerIsLeftAfterNinetySecondsAndTheRedirectorAskedAgain) {
    LinkHarness h;
    ASSERT_TRUE(h.Connect());
    EXPECT_EQ(1, h.server.RedirectorAcceptedCount());
    // At 90 s the session is still up; the 91st second closes it.
    h.AdvanceSecs(90);
    h.Pump(20);
    EXPECT_EQ(NC_CONNECTED, h.link->GetState());
    h.AdvanceSecs(1);
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->GetState() != NC_CONNECTED; }));
    EXPECT_TRUE(h.log.Contains("No server conn activity in 90 seconds, closing conn"));
    // The idle close and the disconnect both count: the back-off applies.
    EXPECT_EQ(2u, h.link->GetFailuresSinceSuccess());
    // Twenty seconds is past the 10 to 19 s back-off of a second failure, and the reconnect goes
    // through the redirector again.
    h.AdvanceSecs(20);
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->GetState() == NC_CONNECTED; }));
    EXPECT_EQ(2, h.server.RedirectorAcceptedCount());
}

TEST(NodeConnSessionTest, ReconnectsBackOffByTheRule) {
    CapturedLog log;
    ManualClock clock;
    FakeLinkOwner owner;
    FakeScanner scanner;
    // Yields 7, 100 and 3 in turn, one per back-off from the second failure on.
    SequenceRandom random({7, 100, 3});
    // A loopback address that nothing listens on, so every connect fails.
    const sockaddr_in closed = ClosedLoopbackAddress();
    ScopedEnv redirector(kEnvRedirector, "127.0.0.1:" + std::to_string(ntohs(closed.sin_port)));
    NodeConn link(owner);
    link.InitServerConnection(nullptr, "0a1b2c3d");
    link.Start(NCM_NORMAL, L"alice", L"cred");

    auto pumpToFailures = [&](uint32_t failures) {
        // Ticks the link and waits up to 2 ms on its sockets each round, for at most 500 rounds,
        // until the failure count is reached. It returns true only if that count is reached
        // exactly.
        for (int i = 0; i < 500 && link.GetFailuresSinceSuccess() < failures; ++i) {
            link.Tick(scanner);
            SocketSet r, w, e;
            int maxFd = 0;
            bool any = false;
            link.AddToFdSets(maxFd, any, r, w, e);
            timeval timeout{0, 2000};
            if (any && selectSockets(maxFd + 1, &r, &w, &e, &timeout) > 0)
                link.HandleSelect(r, w, e);
        }
        return link.GetFailuresSinceSuccess() == failures;
    };
    const int64_t start = platform::MonotonicSeconds();
    ASSERT_TRUE(pumpToFailures(1));
    EXPECT_EQ(start, link.GetNextConnectTime()); // at once after the first
    ASSERT_TRUE(pumpToFailures(2));
    // 7 % 10 + 10 = 17 s after the second failure.
    EXPECT_EQ(start + 7 % 10 + 10, link.GetNextConnectTime());
    EXPECT_FALSE(pumpToFailures(3)); // not before its time
    clock.Advance(17 * 1000);
    ASSERT_TRUE(pumpToFailures(3));
    // For failures two to four the modulus is 10, 15 and 20. Here 100 % 15 + 10 = 20 s, and below
    // 3 % 20 + 10 = 13 s.
    EXPECT_EQ(platform::MonotonicSeconds() + 100 % 15 + 10, link.GetNextConnectTime());
    clock.Advance(20 * 1000);
    ASSERT_TRUE(pumpToFailures(4));
    EXPECT_EQ(platform::MonotonicSeconds() + 3 % 20 + 10, link.GetNextConnectTime());
    EXPECT_EQ(4u, link.GetFailures());

    // A sign-in check retries after 2 s from the second failure on.
    link.RequestClose();
    link.Start(NCM_LOGIN, L"alice", L"typed");
    const uint32_t base = link.GetFailures();
    for (int i = 0; i < 500 && link.GetFailures() < base + 2; ++i)
        pumpToFailures(link.GetFailuresSinceSuccess() + 1);
    EXPECT_EQ(platform::MonotonicSeconds() + 2, link.GetNextConnectTime());
    link.Shutdown();
}

TEST(NodeConnSessionTest, AListingThatCannotBeGivenEndsSessionsThatBackOffUntilTheStoredRowsLoad) {
    ScanHarness library;
    const std::vector<std::string> names = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    for (const std::string& name : names)
        library.Write(name);
    // Scan, then Restart, so the listing depends on the stored rows.
    library.Scan();
    library.Restart();
    // While this object lives, stepping through that table's rows fails; resetting it further down
    // lets the rows load.
    auto failing =
        std::make_unique<FailingReads>("FileMetadata_v9", FailingReads::FR_STEP, library.db.db.Get());
    TestServerOptions options = DefaultServerOptions();
    options.replies.startChangesWindow = 10;
    options.replies.requestListing = true;
    LinkHarness h(options);
    ASSERT_TRUE(h.serverStarted);
    h.ticked = &library.Scanner();

    // A second of the injected clock: passes, with the scan steps the core
    // would run, until nothing is left but to wait for the next connect,
    // `done` holds or enough passes for a session went by.
    const auto second = [&](const std::function<bool()>& done) {
        FileScanner& scanner = library.Scanner();
        // A scan step runs only when the scanner has work below its outstanding limit. The early
        // break needs both a closed connection and a connect time still ahead, and the clock moves
        // one second either way.
        for (int pass = 0; pass < 40 && !done(); ++pass) {
            if (scanner.HasWorkUnits() && scanner.BelowOutstandingLimit())
                scanner.ScanStep();
            else if (h.link->GetConn().GetState() == TC_NOT_CONNECTED &&
                     h.link->GetNextConnectTime() > platform::MonotonicSeconds())
                break;
            h.Pass();
        }
        h.AdvanceSecs(1);
    };
    const auto hellos = [&] { return h.server.CountReceived(ClientMsg::MSG_HELLO); };
    const auto connections = [&] { return h.server.AcceptedCount() + h.server.RedirectorAcceptedCount(); };

    // Five minutes without the stored rows: each session asks for the
    // listing in vain and ends as a failed one, ten seconds apart at least.
    h.link->Start(NCM_NORMAL, L"alice", L"cred-1");
    for (int minute = 0; minute < 5; ++minute) {
        const int hellosBefore = hellos();
        const int connectionsBefore = connections();
        for (int secs = 0; secs < 60; ++secs)
            second([] { return false; });
        // At most 8 hellos a minute: back-offs of ten seconds or more stay under that, while a
        // link reconnecting without backing off could exceed it.
        ASSERT_LE(hellos() - hellosBefore, 8)
            << "minute " << minute << ", " << connections() - connectionsBefore << " connections";
    }
    // Over five minutes: at least five sessions, all failed, with nothing listed.
    EXPECT_GE(hellos(), 5);
    EXPECT_GE(h.link->GetFailuresSinceSuccess(), 5u);
    EXPECT_TRUE(h.log.Contains("The file listing cannot be given; ending the session as failed"));
    EXPECT_FALSE(h.server.HasReceived(ClientMsg::MSG_NEW_FILE));
    EXPECT_FALSE(h.server.HasReceived(ClientMsg::MSG_SYNC_COMPLETE));

    // Once the rows load, the next session gives the whole listing.
    failing.reset();
    const auto complete = [&] { return h.server.HasReceived(ClientMsg::MSG_SYNC_COMPLETE); };
    // Up to 120 s for one session to finish the listing.
    for (int secs = 0; secs < 120 && !complete(); ++secs)
        second(complete);
    ASSERT_TRUE(complete());
    std::set<uint32_t> listed, stored;
    for (const ReceivedMessage& message : h.server.History())
        if (const auto* added = message.As<msg::NewFile>())
            listed.insert(added->CfId());
    for (const std::string& name : names)
        stored.insert(library.CfId(name));
    // The listing covers exactly the stored files, and success resets the failure count.
    EXPECT_EQ(stored, listed);
    EXPECT_EQ(0u, h.link->GetFailuresSinceSuccess());
    EXPECT_TRUE(h.server.Problems().empty()) << Problems(h.server);
}

TEST(NodeConnSessionTest, WallClockStepsNeitherFireAWatchdogNorHoldBackAReconnect) {
    constexpr int64_t kSixHoursMs = 6 * 3600 * 1000LL;
    LinkHarness h;
    h.link->Start(NCM_ONETIME_LOGIN, L"alice", L"one-time-1");
    ASSERT_TRUE(h.PumpUntil([&] { return h.server.HasReceived(ClientMsg::MSG_ACCOUNT_CHECK); }));
    // A six-hour wall-clock jump with no monotonic time passing: the sign-in check keeps waiting,
    // and below, an open session is not closed as idle.
    h.clock.SetWallMillis(h.clock.WallMillis() + kSixHoursMs);
    h.Pump(20);
    EXPECT_TRUE(h.owner.answers.empty()); // the sign-in check has its minute

    h.link->RequestClose();
    ASSERT_TRUE(h.Connect());
    h.clock.SetWallMillis(h.clock.WallMillis() + kSixHoursMs);
    h.Pump(20);
    EXPECT_EQ(NC_CONNECTED, h.link->GetState()); // not idle

    // The idle close backs off 10..19 s; a step back of hours adds nothing.
    h.AdvanceSecs(91);
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->GetState() != NC_CONNECTED; }));
    ASSERT_EQ(2u, h.link->GetFailuresSinceSuccess());
    // Twelve hours back from the jumped time; 20 s still reach the reconnect.
    h.clock.SetWallMillis(h.clock.WallMillis() - 2 * kSixHoursMs);
    h.AdvanceSecs(20);
    EXPECT_TRUE(h.PumpUntil([&] { return h.link->GetState() == NC_CONNECTED; }));
}

TEST(NodeConnSessionTest, StatusTransfersStartedAndTheSessionWindow) {
    TestServerOptions options = DefaultServerOptions();
    options.replies.startChangesWindow = 25;
    LinkHarness h(options);
    ASSERT_TRUE(h.Connect());
    ASSERT_TRUE(h.PumpUntil([&] { return h.link->CanSendChanges(); }));
    // The server's window of 25 reaches the scanner as its outstanding limit, and one check is
    // outstanding.
    EXPECT_EQ(25u, h.scanner.maxOutstanding);
    EXPECT_EQ(1, h.scanner.outstandingChecks);
}
