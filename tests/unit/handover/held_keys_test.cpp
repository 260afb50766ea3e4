/*
 * Drives the held_keys functions over a real socket pair, with one thread playing both ends. The
 * asking end sends a window or reports that none was shown, the holding end replies with the typed
 * keys, and the asking end then reports whether they arrived. Each message is written before the
 * other end reads it, so it waits in the socket's buffer and no second thread is needed. The other
 * tests break this path at different points and check that a missing, partial or oversized message
 * is not taken for an answer, for keys or for a delivery.
 */
#include "handover/bounds.h"
#include "handover/held_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace handover;

// The two ends of a line, closed at the end of the test.
struct line {
    // -1 marks an end that is already closed, which the destructor must leave alone.
    int asking = -1;
    int holding = -1;
    line()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        asking = ends[0];
        holding = ends[1];
    }
    ~line()
    {
        if (asking >= 0)
            close(asking);
        if (holding >= 0)
            close(holding);
    }
    // The member becomes -1 before the descriptor is closed, so the destructor cannot close the
    // same number again after the system has handed it to something else.
    void close_asking() { close(std::exchange(asking, -1)); }
    void close_holding() { close(std::exchange(holding, -1)); }
};

TEST(HeldKeys, TheWholeExchangeCarriesTheWindowTheKeysInOrderAndTheirArrival)
{
    line l;
    // The four bytes of this value (04, 20, 00, 17) all differ, so a swapped or dropped byte would
    // show in the comparison below.
    ASSERT_TRUE(held_keys::send_window(l.asking, 0x4200017));
    std::uint32_t window = 0;
    EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::shown);
    EXPECT_EQ(window, 0x4200017u);

    // The records with 50 enclose those with 39, so a result regrouped by key instead of kept in
    // order would not compare equal.
    const std::vector<typed_key> typed{{true, 38, 0, 100}, {false, 38, 0, 130}, {true, 50, 1, 160},
                                       {true, 39, 1, 170}, {false, 39, 1, 200}, {false, 50, 0, 220}};
    ASSERT_TRUE(held_keys::write_keys(l.holding, typed));
    const auto keys = held_keys::read_keys(l.asking, 1000);
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, typed);

    held_keys::report_delivery(l.asking, true);
    EXPECT_TRUE(held_keys::read_delivery(l.holding, 1000));
}

TEST(HeldKeys, AnswersThatShowNothing)
{
    const struct {
        held_keys::answer sent;
        held_keys::answer read;
    } cases[] = {
        {held_keys::answer::none, held_keys::answer::none},
        {held_keys::answer::silent, held_keys::answer::silent},
    };
    for (const auto& c : cases) {
        line l;
        held_keys::report_not_shown(l.asking, c.sent);
        l.asking = -1; // closed by the call
        // Starts at a value other than 0 to prove that read_answer clears the window itself when
        // nothing was shown.
        std::uint32_t window = 7;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), c.read);
        EXPECT_EQ(window, 0u);
    }
}

TEST(HeldKeys, AnAnswerAlreadyThereIsReadWhenTimeIsUp)
{
    line l;
    ASSERT_TRUE(held_keys::send_window(l.asking, 9));
    std::uint32_t window = 0;
    // A time limit of 0 still has to pick up bytes that are already in the buffer; it only rules
    // out waiting for more.
    EXPECT_EQ(held_keys::read_answer(l.holding, &window, 0), held_keys::answer::shown);
    EXPECT_EQ(window, 9u);
}

TEST(HeldKeys, NoAnswerInTimeOrTheLinesEndIsLost)
{
    {
        line l;
        std::uint32_t window = 0;
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 50), held_keys::answer::lost);
        // The lower bound shows that the whole limit was waited out, as the line is still open and
        // an answer could yet come.
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    }
    {
        line l;
        l.close_asking();
        std::uint32_t window = 0;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::lost);
        EXPECT_FALSE(held_keys::read_delivery(l.holding, 1000));
    }
    {
        // Half a window, then the end: no window is made up.
        line l;
        // Three bytes cannot hold a 32-bit window, so the end of the line has to turn this into
        // lost.
        const char half[] = {'W', 1, 2};
        ASSERT_EQ(write(l.asking, half, sizeof half), static_cast<ssize_t>(sizeof half));
        l.close_asking();
        std::uint32_t window = 0;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::lost);
    }
}

TEST(HeldKeys, KeysCutShortOrMoreThanAnybodyTypesAreNone)
{
    {
        line l;
        // The count promises three records, but the line ends before the first one. The result
        // must be no keys at all, not an empty list.
        const std::uint32_t count = 3;
        ASSERT_EQ(write(l.holding, &count, sizeof count), static_cast<ssize_t>(sizeof count));
        l.close_holding();
        EXPECT_FALSE(held_keys::read_keys(l.asking, 1000));
    }
    {
        line l;
        // One past the limit, the smallest count that must be refused. The reader and the writer
        // are both held to it.
        const std::uint32_t count = most_held_keys + 1;
        ASSERT_EQ(write(l.holding, &count, sizeof count), static_cast<ssize_t>(sizeof count));
        EXPECT_FALSE(held_keys::read_keys(l.asking, 1000));
        EXPECT_FALSE(held_keys::write_keys(l.holding, std::vector<typed_key>(most_held_keys + 1)));
    }
    {
        line l;
        EXPECT_FALSE(held_keys::read_keys(l.asking, 30)); // none came in time
    }
}

TEST(HeldKeys, WritingToAPeerThatIsGoneFailsWithoutEndingTheProcess)
{
    // The default action of SIGPIPE would end this test program.
    struct sigaction was {};
    // An ignored SIGPIPE is inherited from the parent process, which would let this test pass for
    // the wrong reason. The default is therefore set explicitly and the former action put back at
    // the end.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &was);
    {
        line l;
        l.close_asking();
        EXPECT_FALSE(held_keys::write_keys(l.holding, {{true, 38, 0, 1}}));
        l.close_holding();
    }
    {
        line l;
        l.close_holding();
        EXPECT_FALSE(held_keys::send_window(l.asking, 1));
        // There is no result to check here: the test passes this step by still running after it.
        held_keys::report_delivery(l.asking, true);
    }
    sigaction(SIGPIPE, &was, nullptr);
}

// The line's edges at each read: a message cut short by the line's end, a
// message begun and then nothing until time is up, a peer that closed with
// our words unread (the read then fails with ECONNRESET), and nothing at
// all. None of them passes for an answer, for keys or for their arrival.
TEST(HeldKeys, TheLinesEdgesAtEveryReadAreNoAnswer)
{
    enum class edge { cut, stalled, reset, silent };
    const edge edges[] = {edge::cut, edge::stalled, edge::reset, edge::silent};
    for (const edge e : edges) {
        // A failure prints the edge as its number: 0 cut, 1 stalled, 2 reset, 3 silent.
        SCOPED_TRACE(static_cast<int>(e));
        {
            // The holding end waits for the answer.
            line l;
            if (e == edge::cut || e == edge::stalled) {
                const char part[] = {'W', 7};
                ASSERT_EQ(write(l.asking, part, sizeof part), static_cast<ssize_t>(sizeof part));
            }
            // This byte goes the other way and stays unread at the asking end, so closing that end
            // resets the line instead of ending it normally.
            if (e == edge::reset) {
                const char unread = 'x';
                ASSERT_EQ(write(l.holding, &unread, 1), 1);
            }
            if (e == edge::cut || e == edge::reset)
                l.close_asking();
            std::uint32_t window = 0;
            EXPECT_EQ(held_keys::read_answer(l.holding, &window, 100), held_keys::answer::lost);
        }
        {
            // The asking end waits for the keys: a count and half a record.
            line l;
            if (e == edge::cut || e == edge::stalled) {
                const std::uint32_t count = 2;
                ASSERT_EQ(write(l.holding, &count, sizeof count), static_cast<ssize_t>(sizeof count));
                const char half_record[] = {1, 38};
                ASSERT_EQ(write(l.holding, half_record, sizeof half_record),
                          static_cast<ssize_t>(sizeof half_record));
            }
            if (e == edge::reset) {
                ASSERT_TRUE(held_keys::send_window(l.asking, 3));
            }
            if (e == edge::cut || e == edge::reset)
                l.close_holding();
            EXPECT_FALSE(held_keys::read_keys(l.asking, 100));
        }
        {
            // The holding end waits to hear whether the keys arrived.
            line l;
            if (e == edge::reset) {
                ASSERT_TRUE(held_keys::write_keys(l.holding, {{true, 38, 0, 1}}));
            }
            // Nothing is written towards the holding end in this block. Cut is therefore a plain
            // end of the line, and stalled and silent come to the same wait until time is up.
            if (e != edge::silent && e != edge::stalled)
                l.close_asking();
            EXPECT_FALSE(held_keys::read_delivery(l.holding, 100));
        }
    }
}

TEST(HeldKeys, AnAnswerIsWaitingOnceTheLineCarriesOneOrHasEnded)
{
    {
        line l;
        EXPECT_FALSE(held_keys::answer_waiting(l.holding, 30));
        ASSERT_TRUE(held_keys::send_window(l.asking, 1));
        EXPECT_TRUE(held_keys::answer_waiting(l.holding, 0));
    }
    {
        line l;
        l.close_asking();
        // The end of the line counts as waiting because a read would return at once; it takes
        // read_answer to tell that the answer is lost.
        EXPECT_TRUE(held_keys::answer_waiting(l.holding, 1000));
        std::uint32_t window = 0;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::lost);
    }
    {
        // A report that the keys did not arrive is no arrival.
        line l;
        held_keys::report_delivery(l.asking, false);
        EXPECT_FALSE(held_keys::read_delivery(l.holding, 1000));
    }
}

} // namespace
