/*
 * Tests TcpConn end to end on loopback: how the connection preamble is built and checked,
 * application listeners and HTTP factories sharing one port, and the limits on connections that
 * have not yet identified themselves (timeout, cap, resting after a failed accept). Further tests
 * check that each descriptor is closed exactly once, that a refused connect fails, and that a TLS
 * burst arrives intact. Pump drives the same select loop the core thread runs, serving each
 * connection before the shared listening ports accept. Listening ports live in static shared
 * state, so TearDown, and any test that loops over cases, must call CloseAllListenPorts to keep
 * ports from leaking into the next test or case.
 */
#include "client/net/TcpConn.h"

#include "client/net/ConnPreamble.h"
#include "client/net/ListenPort.h"
#include "include/net/Sockets.h"
#include "platform/fs/UniqueFd.h"
#include "platform/lib/openssl/SslContext.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/DescriptorShortage.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::UniqueFd;

// Runs passes of a select loop over the given connections and every shared
// listening port, as the core thread does.
class Pump {
  public:
    void Add(TcpConn* conn) { m_conns.push_back(conn); }

    // Connections add their sockets first and the listening ports add theirs to the same read set,
    // so one select covers both.
    void Pass() {
        SocketSet readSet, writeSet, exceptSet;
        int maxFd = -1;
        bool any = false;
        bool pending = false;
        for (TcpConn* conn : m_conns) {
            conn->AddToFdSets(maxFd, any, readSet, writeSet, exceptSet);
            pending = pending || conn->HasPendingInput();
        }
        TcpConn::FillListenFdSets(readSet, maxFd);
        // Zero wait when any connection already holds unread input, so that input is served on
        // this pass instead of after a 5 ms idle wait.
        timeval timeout{0, pending ? 0 : 5000};
        selectSockets(maxFd + 1, &readSet, &writeSet, &exceptSet, &timeout);
        for (TcpConn* conn : m_conns)
            conn->HandleSelect(readSet, writeSet, exceptSet);
        // Connections handle their ready sockets before the ports accept, so bytes already waiting
        // on known sockets are read before new sockets are admitted.
        TcpConn::Accept(readSet);
    }

    // Checks `done` before each pass and once more after the last, so 400 passes give up to 401
    // checks; false means it never held.
    bool Until(const std::function<bool()>& done, int passes = 400) {
        for (int i = 0; i < passes; ++i) {
            if (done())
                return true;
            Pass();
        }
        return done();
    }

  private:
    std::vector<TcpConn*> m_conns;
};

// The probe listener closes when it leaves scope, so the returned loopback port is unbound when
// the test binds it.
uint16_t FreePort() {
    testsupport::LoopbackListener probe;
    return probe.port;
}

// A blocking connect; on failure the descriptor is reset to -1, which tests read as "the port is
// closed".
platform::UniqueFd ConnectRaw(uint16_t port) {
    platform::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = testsupport::LoopbackAddress(port);
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fd.Reset();
    return fd;
}

void SendRaw(const platform::UniqueFd& fd, const std::string& bytes) {
    // A failed ASSERT here only returns from this helper; the calling test still records the
    // failure.
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(fd.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

// True when the peer has closed the connection (reads end of stream).
bool PeerClosed(const platform::UniqueFd& fd) {
    // A zero-timeout poll: with nothing readable the peer counts as open. If a data byte is
    // readable, recv consumes that byte and the result is false; only end of stream (0) or an
    // error counts as closed.
    pollfd pfd{fd.Get(), POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0)
        return false;
    char byte;
    return recv(fd.Get(), &byte, 1, MSG_DONTWAIT) <= 0;
}

// For L"xyz" this yields 13 bytes: a 4-byte size (13, the whole preamble), a 4-byte version 1, a
// 2-byte id length 3, then "xyz"; 4+4+2+3 = 13.
std::string Preamble(const std::wstring& id) {
    Buf buf(2048);
    EXPECT_TRUE(WriteConnPreamble(buf, id));
    return std::string(reinterpret_cast<const char*>(buf.GetReadPtr()),
                       static_cast<size_t>(buf.GetNumUsedBytes()));
}

// Copies the readable bytes without consuming them; callers Consume separately.
std::string Unread(Buf& buf) {
    return std::string(reinterpret_cast<const char*>(buf.GetReadPtr()),
                       static_cast<size_t>(buf.GetNumUsedBytes()));
}

void Queue(Buf& buf, const std::string& text) {
    ASSERT_TRUE(buf.WriteBytes(text.data(), text.size()));
}

// Holds the connections the factory makes, so their lifetime is the test's, and the port the
// factory was last called with.
struct FactoryRecord {
    std::vector<std::unique_ptr<TcpConn>> made;
    uint16_t port = 0;
};

// Has the factory signature ListenHttp takes: `context` is the FactoryRecord given there. The
// returned pointer stays owned by `made`.
TcpConn* MakeHttpConn(void* context, uint16_t port) {
    auto* record = static_cast<FactoryRecord*>(context);
    record->port = port;
    auto conn = std::make_unique<TcpConn>();
    conn->SetBufSizes(65536, 65536);
    conn->PrepareForHandOver("127.0.0.1", port);
    record->made.push_back(std::move(conn));
    return record->made.back().get();
}

class TcpConnTest : public ::testing::Test {
  protected:
    // Networking must be up before any socket call in the test.
    void SetUp() override { ASSERT_EQ(0, startNetworking()); }
    // Listening ports outlive the TcpConn objects, so each test releases them all here.
    void TearDown() override { TcpConn::CloseAllListenPorts(); }
};

} // namespace

TEST(ConnPreambleTest, PreambleIsSizeVersionAndId) {
    // The explicit length 13 is needed because the expected bytes contain NULs, which would
    // otherwise end the literal.
    EXPECT_EQ(std::string("\0\0\0\x0d\0\0\0\x01\0\x03xyz", 13), Preamble(L"xyz"));
}

namespace {

// A preamble as a peer may send it: size and version fields, the id's length
// prefix, the id bytes and whatever the stream carries behind it.
std::string RawPreamble(uint32_t size, uint32_t version, uint16_t idLength, const std::string& rest) {
    // Writes the fields as given with no checks, so cases can declare sizes, versions and lengths
    // that disagree with the bytes that follow.
    Buf buf(4096);
    buf.WriteUInt32(size);
    buf.WriteUInt32(version);
    buf.WriteUInt16(idLength);
    buf.WriteBytes(rest.data(), static_cast<int64_t>(rest.size()));
    return Unread(buf);
}

} // namespace

TEST(ConnPreambleTest, PreambleMustMatchItsDeclaredSizeVersionAndId) {
    {
        Buf in(4096);
        Queue(in, RawPreamble(13, 1, 3, "xyzdata"));
        std::wstring id;
        // The size is 13 = 4+4+2+3, so sniffing takes exactly "xyz" and leaves the 4 bytes of
        // "data" unread.
        EXPECT_EQ(SNIFF_IDENTIFIED, SniffHttp(in, id));
        EXPECT_EQ(L"xyz", id);
        EXPECT_EQ("data", Unread(in)); // the stream behind the preamble stays
    }
    struct Case {
        const char* what;
        std::string bytes;
        SniffResult expected;
    };
    // Worked cases: "id runs into the stream" declares size 12, leaving room for 2 id bytes while
    // the prefix claims 3. "id above 1024 bytes" declares 1035 = 10+1025. "version 2" keeps only
    // the first 8 bytes, size and version, so the bad version must be rejected before the id is
    // read.
    const Case cases[] = {
        {"id not all there yet", RawPreamble(13, 1, 3, "xy"), SNIFF_NOT_YET},
        {"size 0", RawPreamble(0, 1, 0, ""), SNIFF_BAD},
        {"size below the fixed fields", RawPreamble(9, 1, 0, ""), SNIFF_BAD},
        {"empty id", RawPreamble(10, 1, 0, "data"), SNIFF_BAD},
        {"id above 1024 bytes", RawPreamble(10 + 1025, 1, 1025, std::string(1025, 'x')), SNIFF_BAD},
        {"size 0xFFFFFFFF", RawPreamble(0xFFFFFFFFu, 1, 3, "xyz"), SNIFF_BAD},
        {"version 0", RawPreamble(13, 0, 3, "xyz"), SNIFF_BAD},
        {"version 2, seen before the id arrives", RawPreamble(13, 2, 3, "").substr(0, 8), SNIFF_BAD},
        {"id shorter than the preamble", RawPreamble(14, 1, 3, "xyz!data"), SNIFF_BAD},
        {"id runs into the stream", RawPreamble(12, 1, 3, "xyzdata"), SNIFF_BAD},
        {"id prefix far past the preamble", RawPreamble(12, 1, 500, std::string(2, '\0')), SNIFF_BAD},
        {"NUL in the id", RawPreamble(13, 1, 3, std::string("a\0b", 3)), SNIFF_BAD},
    };
    // Each case gets a fresh buffer, so no bytes carry over between cases.
    for (const Case& c : cases) {
        Buf in(4096);
        Queue(in, c.bytes);
        std::wstring id;
        EXPECT_EQ(c.expected, SniffHttp(in, id)) << c.what;
    }
}

TEST_F(TcpConnTest, AppConnectionFindsItsListenerAndEchoes) {
    const uint16_t port = FreePort();
    TcpConn server;
    // The ids on both sides match, so the accepted socket is handed to this listener.
    server.ListenForApp(L"app-1", port);
    ASSERT_EQ(TC_LISTENING, server.GetState());
    TcpConn client;
    client.ConnectApp(L"app-1", "127.0.0.1", port);
    Queue(client.outBuf, "hello");

    Pump pump;
    pump.Add(&server);
    pump.Add(&client);
    // Waits until all 5 bytes of "hello" reach the server; the states are checked only after that.
    ASSERT_TRUE(pump.Until([&] { return server.inBuf.GetNumUsedBytes() == 5; }));
    EXPECT_EQ(TC_CONNECTED, server.GetState());
    EXPECT_EQ(TC_CONNECTED, client.GetState());
    EXPECT_EQ("hello", Unread(server.inBuf));
    EXPECT_EQ("127.0.0.1", server.GetHost());

    // Consume frees the input buffer before the reply is queued.
    server.inBuf.Consume(5);
    Queue(server.outBuf, "world");
    ASSERT_TRUE(pump.Until([&] { return client.inBuf.GetNumUsedBytes() == 5; }));
    EXPECT_EQ("world", Unread(client.inBuf));

    // The last listener has left, so the port is closed.
    platform::UniqueFd late = ConnectRaw(port);
    // A refused connect (-1) proves that the port closed once its only listener became connected.
    EXPECT_EQ(-1, late.Get());

    client.Close();
    // The client's close must reach the server, which then ends closed rather than listening
    // again.
    ASSERT_TRUE(pump.Until([&] { return server.GetState() == TC_CLOSED; }));
}

TEST_F(TcpConnTest, HttpRequestIsHandedToTheFactoryWithItsBytes) {
    const uint16_t port = FreePort();
    FactoryRecord record;
    TcpConn listener;
    ASSERT_TRUE(listener.ListenHttp(port, MakeHttpConn, &record));
    platform::UniqueFd peer = ConnectRaw(port);
    ASSERT_NE(-1, peer.Get());
    const std::string request = "GET /1234?cfID=5 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    SendRaw(peer, request);

    Pump pump;
    // Only the listening ports run in this loop; the factory is called from Accept.
    ASSERT_TRUE(pump.Until([&] { return !record.made.empty(); }));
    TcpConn& conn = *record.made.front();
    EXPECT_EQ(port, record.port);
    EXPECT_EQ(TC_CONNECTED, conn.GetState());
    // The bytes read to recognise HTTP are not lost: the handed-over connection starts with the
    // whole request.
    EXPECT_EQ(request, Unread(conn.inBuf));
    // The listener itself owns no socket; the port stays open for more.
    platform::UniqueFd second = ConnectRaw(port);
    // A second connect succeeds, so the HTTP listener's handover did not close the port.
    EXPECT_NE(-1, second.Get());
}

// The factory's context may be freed with its listener, so a request after
// the listener has gone must not reach the factory.
TEST_F(TcpConnTest, ClosingTheHttpListenerTakesItsFactoryOffTheSharedPort) {
    const uint16_t port = FreePort();
    FactoryRecord record;
    TcpConn app;
    app.ListenForApp(L"app", port);
    {
        TcpConn listener;
        ASSERT_TRUE(listener.ListenHttp(port, MakeHttpConn, &record));
        // A stale listener of the same port leaves the factory alone.
        TcpConn stale;
        // Opening and closing another application listener on the same port must leave the HTTP
        // factory registered.
        stale.ListenForApp(L"stale", port);
        stale.Close();
        platform::UniqueFd first = ConnectRaw(port);
        SendRaw(first, "GET / HTTP/1.0\r\n\r\n");
        Pump pump;
        // The first request proves the factory is registered before the listener's scope ends.
        ASSERT_TRUE(pump.Until([&] { return record.made.size() == 1; }));
    }
    platform::UniqueFd late = ConnectRaw(port);
    // The application listener still holds the port after the HTTP listener is destroyed.
    ASSERT_NE(-1, late.Get()) << "the application listener keeps the port open";
    SendRaw(late, "GET / HTTP/1.0\r\n\r\n");
    Pump pump;
    pump.Add(&app);
    // The request is closed without reaching the factory: the count stays 1 and the app listener
    // stays idle.
    ASSERT_TRUE(pump.Until([&] { return PeerClosed(late); }));
    EXPECT_EQ(1u, record.made.size());
    EXPECT_EQ(TC_LISTENING, app.GetState());
}

// The 17-byte stream (13-byte preamble for "transfer-77"'s 11-byte id? no: 10 fixed bytes plus the
// id) is sent in three parts, and only the last completes it.
TEST_F(TcpConnTest, PreambleSplitOverThreeWritesIsIdentifiedWhenWhole) {
    const uint16_t port = FreePort();
    TcpConn server;
    server.ListenForApp(L"transfer-77", port);
    platform::UniqueFd peer = ConnectRaw(port);
    const std::string preamble = Preamble(L"transfer-77") + "data";
    Pump pump;
    pump.Add(&server);
    // The first 3 bytes do not even hold the size field.
    SendRaw(peer, preamble.substr(0, 3));
    for (int i = 0; i < 20; ++i)
        pump.Pass();
    // With bytes 3..11 the total is 12, still short of the preamble, so the server keeps
    // listening.
    SendRaw(peer, preamble.substr(3, 9));
    for (int i = 0; i < 20; ++i)
        pump.Pass();
    EXPECT_EQ(TC_LISTENING, server.GetState());
    // The rest completes the preamble and carries "data", which must land in inBuf.
    SendRaw(peer, preamble.substr(12));
    ASSERT_TRUE(
        pump.Until([&] { return server.GetState() == TC_CONNECTED && server.inBuf.GetNumUsedBytes() == 4; }));
    EXPECT_EQ("data", Unread(server.inBuf));
}

TEST_F(TcpConnTest, UnknownIdIsClosedAndTheListenerKeepsWaiting) {
    const uint16_t port = FreePort();
    TcpConn server;
    server.ListenForApp(L"expected", port);
    platform::UniqueFd peer = ConnectRaw(port);
    SendRaw(peer, Preamble(L"someone-else"));
    Pump pump;
    pump.Add(&server);
    // A preamble naming an unknown id is closed, and the listener still waits for its own.
    ASSERT_TRUE(pump.Until([&] { return PeerClosed(peer); }));
    EXPECT_EQ(TC_LISTENING, server.GetState());
}

TEST_F(TcpConnTest, UnidentifiedConnectionIsDroppedSixtySecondsAfterItsAcceptWhateverItSends) {
    struct Send {
        int64_t atSecs;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<Send> sends;
    };
    const std::string preamble = Preamble(L"expected");
    // With the layout tested above, the preamble for "expected" is 10+8 = 18 bytes, so every case,
    // including the 13 trickled bytes, stays unidentified.
    const Case cases[] = {
        {"silent", {}},
        {"fewer than 8 bytes", {{0, "abc"}}},
        {"incomplete preamble", {{0, preamble.substr(0, 12)}}},
        {"preamble trickled to keep it busy",
         {{0, preamble.substr(0, 9)}, {30, preamble.substr(9, 2)}, {59, preamble.substr(11, 2)}}},
    };
    for (const Case& c : cases) {
        testsupport::ManualClock clock;
        const uint16_t port = FreePort();
        TcpConn server;
        server.ListenForApp(L"expected", port);
        platform::UniqueFd peer = ConnectRaw(port);
        Pump pump;
        pump.Add(&server);
        int64_t now = 0;
        // Moves the manual clock to `secs` (in ms), sends, then runs five passes so the ports see
        // both the bytes and the new time.
        auto passTo = [&](int64_t secs, const std::string& bytes) {
            clock.Advance((secs - now) * 1000);
            now = secs;
            if (!bytes.empty())
                SendRaw(peer, bytes);
            for (int i = 0; i < 5; ++i)
                pump.Pass();
        };
        passTo(0, "");
        for (const Send& send : c.sends)
            passTo(send.atSecs, send.bytes);
        // At exactly the timeout, measured from the accept at second 0, the peer must still be
        // open; one second later it must be closed, however recent its last bytes were.
        passTo(ListenPort::kIdentifyTimeoutSecs, "");
        EXPECT_FALSE(PeerClosed(peer)) << c.what;
        passTo(ListenPort::kIdentifyTimeoutSecs + 1, "");
        EXPECT_TRUE(pump.Until([&] { return PeerClosed(peer); })) << c.what;
        EXPECT_EQ(TC_LISTENING, server.GetState()) << c.what;
        // The loop runs inside one test, so ports are released per case rather than only in
        // TearDown.
        server.Close();
        TcpConn::CloseAllListenPorts();
    }
}

// A request no factory can serve gives its place up at once, so a crowd of
// them never keeps an application connection out.
TEST_F(TcpConnTest, HttpRequestsWithoutAFactoryAreClosedAndCannotLockThePortOut) {
    const uint16_t port = FreePort();
    TcpConn server;
    server.ListenForApp(L"expected", port);
    Pump pump;
    pump.Add(&server);
    std::vector<platform::UniqueFd> requests;
    // Connects kMaxPending + 8 HTTP requests, one pass each, so more arrive than the pending cap.
    for (size_t i = 0; i < ListenPort::kMaxPending + 8; ++i) {
        requests.push_back(ConnectRaw(port));
        SendRaw(requests.back(), "GET / HTTP/1.0\r\n\r\n");
        pump.Pass();
    }
    // PeerClosed works as a predicate here because it is a plain function taking a UniqueFd
    // reference.
    ASSERT_TRUE(pump.Until([&] { return std::all_of(requests.begin(), requests.end(), PeerClosed); }));

    // Once those requests are dropped, an application connection with the right preamble still
    // gets through.
    platform::UniqueFd app = ConnectRaw(port);
    SendRaw(app, Preamble(L"expected") + "hi");
    ASSERT_TRUE(pump.Until([&] { return server.inBuf.GetNumUsedBytes() == 2; }));
    EXPECT_EQ(TC_CONNECTED, server.GetState());
    EXPECT_EQ("hi", Unread(server.inBuf));
}

// Silent connections cannot keep a real one out: over the cap, the one that
// has waited longest makes room.
TEST_F(TcpConnTest, OverTheCapTheOldestUnidentifiedConnectionMakesRoom) {
    const uint16_t port = FreePort();
    TcpConn server;
    server.ListenForApp(L"expected", port);
    Pump pump;
    pump.Add(&server);
    std::vector<platform::UniqueFd> peers;
    // Forty silent connections, each followed by a pass so they are accepted in order, oldest
    // first.
    for (int i = 0; i < 40; ++i) {
        peers.push_back(ConnectRaw(port));
        pump.Pass();
    }
    for (int i = 0; i < 20; ++i)
        pump.Pass();
    // Indexes below `extras` are the oldest connections; they must be the ones closed, and the
    // rest stay open.
    const size_t extras = peers.size() - ListenPort::kMaxPending;
    for (size_t i = 0; i < peers.size(); ++i)
        EXPECT_EQ(i < extras, PeerClosed(peers[i])) << i;

    // The oldest now says what it is as another arrives: it is read before
    // the newcomer is let in, so it is not the one closed.
    SendRaw(peers[extras], Preamble(L"expected") + "hi");
    // The newcomer arrives after the oldest waiting peer has sent its preamble; that peer must
    // still reach inBuf.
    peers.push_back(ConnectRaw(port));
    EXPECT_TRUE(pump.Until([&] { return server.inBuf.GetNumUsedBytes() == 2; }));
}

// With no descriptor left, a waiting connection cannot be accepted and keeps
// the listen socket readable: the port rests for a while instead of being
// polled at once again, says so once, and takes the connection when
// descriptors are back.
TEST_F(TcpConnTest, AnAcceptWithoutADescriptorRestsThePort) {
    testsupport::ManualClock clock;
    testsupport::CapturedLog log;
    testsupport::DescriptorShortage shortage;
    const uint16_t port = FreePort();
    TcpConn server;
    server.ListenForApp(L"expected", port);
    platform::UniqueFd peer = ConnectRaw(port);
    SendRaw(peer, Preamble(L"expected") + "hi");
    // The port's listen socket is read from the shared table so the test can tell whether it is
    // being polled.
    const int listenFd = ListenPortTable::Get().Find(port)->listenFd.Get();
    // True when the port puts its listen socket into the read set, false while the port is
    // resting.
    auto polled = [&] {
        SocketSet readSet;
        int maxFd = -1;
        TcpConn::FillListenFdSets(readSet, maxFd);
        return readSet.Contains(listenFd);
    };
    Pump pump;
    pump.Add(&server);
    clock.Advance(0); // see DescriptorShortage on sanitizers
    shortage.Engage();
    // Two rounds: the port is polled, fails to accept, rests until 1 ms before kAcceptPauseMs, and
    // is polled again once the full pause has passed.
    for (int shortPause = 0; shortPause < 2; ++shortPause) {
        ASSERT_TRUE(polled());
        for (int i = 0; i < 5; ++i)
            pump.Pass();
        EXPECT_FALSE(polled());
        clock.Advance(ListenPort::kAcceptPauseMs - 1);
        EXPECT_FALSE(polled());
        clock.Advance(1);
    }
    // One accept a pause, in ten passes; the shortage said once.
    EXPECT_EQ(2, log.Count("Detected new connection on port"));
    EXPECT_EQ(0, log.Count("Too many open files"));
    shortage.Release();
    ASSERT_TRUE(pump.Until([&] { return server.inBuf.GetNumUsedBytes() == 2; }));
    EXPECT_EQ(TC_CONNECTED, server.GetState());
    // Across both failures and the recovery, each state change is logged exactly once.
    EXPECT_EQ(1, log.Count("cannot accept a connection"));
    EXPECT_EQ(1, log.Count("accepts connections again"));
}

namespace {

// The directory iterator's own descriptor is counted each time, so it cancels out in the
// before/after comparison.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

// Listen socket, pending connections (handed over, refused, bad, left
// waiting), a failed connect and closes before destruction: every
// descriptor is closed once. A descriptor opened after the closes takes a
// freed number, so a second close of that number would take it away.
TEST_F(TcpConnTest, EveryPathClosesEachDescriptorExactlyOnce) {
    const int before = OpenDescriptorCount();
    platform::UniqueFd sentinel;
    {
        const uint16_t port = FreePort();
        FactoryRecord record;
        TcpConn httpListener;
        ASSERT_TRUE(httpListener.ListenHttp(port, MakeHttpConn, &record));
        TcpConn app;
        app.ListenForApp(L"app", port);
        TcpConn client;
        client.ConnectApp(L"app", "127.0.0.1", port);
        TcpConn refused;
        // A connect to a port that nobody binds, to exercise the failed-connect path.
        refused.Connect("127.0.0.1", FreePort());
        platform::UniqueFd http = ConnectRaw(port);
        SendRaw(http, "GET / HTTP/1.0\r\n\r\n");
        platform::UniqueFd bad = ConnectRaw(port);
        // Version 2 makes this preamble bad, so the port closes it.
        SendRaw(bad, RawPreamble(13, 2, 3, "xyz"));
        // Never sends, so it is still pending when the ports close.
        platform::UniqueFd silent = ConnectRaw(port);
        Pump pump;
        for (TcpConn* conn : {&app, &client, &refused})
            pump.Add(conn);
        ASSERT_TRUE(pump.Until([&] {
            return app.GetState() == TC_CONNECTED && !record.made.empty() &&
                   refused.GetState() == TC_FAILED && PeerClosed(bad);
        }));
        // The pending record that handed its socket over is gone by now.
        Queue(client.outBuf, "ping");
        ASSERT_TRUE(pump.Until([&] { return app.inBuf.GetNumUsedBytes() == 4; }));

        app.Close();
        client.Close();
        httpListener.Close();
        // Closing the ports must also close the pending silent connection.
        TcpConn::CloseAllListenPorts();
        EXPECT_TRUE(PeerClosed(silent));
        // The new descriptor takes the lowest free number, likely one just freed; if a destructor
        // at scope end closed that number again, the fcntl check below would fail.
        sentinel.Reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(sentinel.IsValid());
    }
    EXPECT_NE(-1, fcntl(sentinel.Get(), F_GETFD));
    sentinel.Reset();
    // Any descriptor left open or closed twice would shift this count.
    EXPECT_EQ(before, OpenDescriptorCount());
}

TEST_F(TcpConnTest, RefusedConnectEndsFailed) {
    const uint16_t port = FreePort();
    TcpConn client;
    client.Connect("127.0.0.1", port);
    Pump pump;
    pump.Add(&client);
    ASSERT_TRUE(pump.Until([&] { return client.GetState() == TC_FAILED; }));
    // A failed connect also gives up its socket.
    EXPECT_EQ(-1, client.GetSocket());
}

TEST_F(TcpConnTest, ClosingAListenerAfterItsPortIsGoneIsSafe) {
    const uint16_t port = FreePort();
    auto listener = std::make_unique<TcpConn>();
    listener->ListenForApp(L"late", port);
    // The port closes while the listener still refers to it.
    TcpConn::CloseAllListenPorts();
    EXPECT_EQ(-1, ConnectRaw(port).Get()) << "the port was not closed";
    // Close after that must still bring the listener to TC_CLOSED.
    listener->Close();
    EXPECT_EQ(TC_CLOSED, listener->GetState());

    // A listener that outlived its port leaves a newer port of the same
    // number alone when it goes.
    auto stale = std::make_unique<TcpConn>();
    stale->ListenForApp(L"late", port);
    TcpConn::CloseAllListenPorts();
    TcpConn fresh;
    fresh.ListenForApp(L"fresh", port);
    ASSERT_EQ(TC_LISTENING, fresh.GetState());
    // Destroying the stale listener must leave the newer port of the same number alone.
    stale.reset(); // destroyed while still listening
    EXPECT_EQ(TC_LISTENING, fresh.GetState());
    EXPECT_NE(-1, ConnectRaw(port).Get()) << "the newer port was closed";
}

namespace {

// A blocking TLS server that waits for one request line and answers with a
// burst of `size` bytes.
class BurstServer {
  public:
    // Takes ownership of `ctx`, which the destructor frees, and starts serving at once; m_port is
    // set from the listener before the thread starts.
    BurstServer(SSL_CTX* ctx, size_t size) : m_ctx(ctx), m_size(size) {
        m_port = m_listener.port;
        m_thread = std::thread([this] { Serve(); });
    }
    // join blocks until Serve returns, which waits for the client to go, so the client must close
    // before this runs.
    ~BurstServer() {
        m_thread.join();
        SSL_CTX_free(m_ctx);
    }
    uint16_t Port() const { return m_port; }
    // Deterministic bytes: i=1 gives 131, i=2 gives 262&0xFF = 6, and i=256 gives 33537&0xFF = 1
    // where i=0 gave 0, so 256-byte blocks differ and a shifted or repeated chunk cannot match.
    static std::string Payload(size_t size) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
        return data;
    }

  private:
    // Serves a single connection: the TLS handshake, a read of up to 16 bytes as the request, then
    // the whole payload, looping over partial writes.
    void Serve() {
        int fd = accept(m_listener.fd.Get(), nullptr, nullptr);
        if (fd < 0)
            return;
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            char request[16];
            if (SSL_read(ssl, request, sizeof request) > 0) {
                std::string data = Payload(m_size);
                size_t sent = 0;
                while (sent < data.size()) {
                    int n = SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent));
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
                char ignored;
                // Blocks until the client closes or sends, keeping the session open until the
                // whole burst has been read.
                SSL_read(ssl, &ignored, 1); // until the client goes
            }
        }
        SSL_free(ssl);
        close(fd);
    }

    SSL_CTX* m_ctx;
    size_t m_size;
    testsupport::LoopbackListener m_listener;
    uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST_F(TcpConnTest, TlsBurstArrivesIntactThroughASmallInputBuffer) {
    testsupport::TestCertificate cert;
    ASSERT_TRUE(cert.IsValid());
    testsupport::TempDir dir;
    testsupport::WriteFileText(dir.File("ca.pem"), cert.CertificatePem());
    auto context = platform::SslContext::CreateClient({dir.File("ca.pem"), true}, nullptr);
    ASSERT_TRUE(context);

    // 100 KiB against an 8 KiB buffer forces many fill-and-drain rounds through TLS.
    const size_t burst = 100 * 1024;
    BurstServer server(cert.NewServerContext(), burst);
    TcpConn client;
    client.SetBufSizes(8192, 32768);
    ASSERT_TRUE(client.EnableSsl(*context));
    client.Connect("localhost", server.Port());
    Queue(client.outBuf, "go");

    std::string received;
    Pump pump;
    pump.Add(&client);
    // The 5000-pass limit is for the many rounds needed to drain the burst.
    ASSERT_TRUE(pump.Until(
        [&] {
            // The input is drained on every check, so the buffer regains room for the next read.
            received += Unread(client.inBuf);
            client.inBuf.Consume(client.inBuf.GetNumUsedBytes());
            // Ending on close stops the wait early; the state check below tells a close apart from
            // a full burst.
            return received.size() >= burst || client.GetState() == TC_CLOSED;
        },
        5000));
    EXPECT_EQ(TC_CONNECTED, client.GetState());
    EXPECT_TRUE(received == BurstServer::Payload(burst));
    client.Close();
}
