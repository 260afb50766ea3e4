#include "desktop/start/bounds.h"
#include "desktop/start/held_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace handover;

// The two ends of a line, closed at the end of the test.
struct line {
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
    void close_asking() { close(std::exchange(asking, -1)); }
    void close_holding() { close(std::exchange(holding, -1)); }
};

TEST(HeldKeys, TheWholeExchangeCarriesTheWindowTheKeysInOrderAndTheirArrival)
{
    line l;
    ASSERT_TRUE(held_keys::send_window(l.asking, 0x4200017));
    std::uint32_t window = 0;
    EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::shown);
    EXPECT_EQ(window, 0x4200017u);

    // With what the holder's surface heard of the keyboard: it came with a
    // key down, and left.
    const std::vector<typed_key> typed{{false, 0, 0, 90, true}, {false, 36, 0, 90, true}, {true, 38, 0, 100},
                                       {false, 38, 0, 130},     {true, 50, 1, 160},       {true, 39, 1, 170},
                                       {false, 39, 1, 200},     {false, 50, 0, 220},      {true, 0, 0, 230, true}};
    ASSERT_TRUE(held_keys::write_keys(l.holding, typed));
    const auto keys = held_keys::read_keys(l.asking, 1000);
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, typed);

    // The claim and the report are there before the holder looks: it
    // commits, and the keys stay with the asking end.
    ASSERT_TRUE(held_keys::report_claim(l.asking, true));
    held_keys::report_delivery(l.asking, true);
    EXPECT_TRUE(held_keys::pass_keys(l.holding, typed, 1000, 1000));
    EXPECT_EQ(held_keys::read_keys(l.asking, 1000), typed);
    EXPECT_TRUE(held_keys::read_decision(l.asking, 1000));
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
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    }
    {
        line l;
        l.close_asking();
        std::uint32_t window = 0;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::lost);
        EXPECT_FALSE(held_keys::pass_keys(l.holding, {{true, 38, 0, 1}}, 1000, 1000));
    }
    {
        // Half a window, then the end: no window is made up.
        line l;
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
        const std::uint32_t count = 3;
        ASSERT_EQ(write(l.holding, &count, sizeof count), static_cast<ssize_t>(sizeof count));
        l.close_holding();
        EXPECT_FALSE(held_keys::read_keys(l.asking, 1000));
    }
    {
        line l;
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
        EXPECT_FALSE(held_keys::report_claim(l.asking, true));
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
        SCOPED_TRACE(static_cast<int>(e));
        {
            // The holding end waits for the answer.
            line l;
            if (e == edge::cut || e == edge::stalled) {
                const char part[] = {'W', 7};
                ASSERT_EQ(write(l.asking, part, sizeof part), static_cast<ssize_t>(sizeof part));
            }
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
            // The holding end waits for the claim of the keys it offers:
            // they stay its own, to type back.
            line l;
            if (e == edge::reset) {
                ASSERT_TRUE(held_keys::write_keys(l.holding, {{true, 38, 0, 1}}));
            }
            if (e != edge::silent && e != edge::stalled)
                l.close_asking();
            EXPECT_FALSE(held_keys::pass_keys(l.holding, {{true, 38, 0, 1}}, 100, 100));
        }
        {
            // The asking end, having claimed, waits for the decision: no
            // commit, so what it kept is dropped.
            line l;
            if (e == edge::cut || e == edge::stalled) {
                const char half = 'k';
                ASSERT_EQ(write(l.holding, &half, 1), 1);
            }
            if (e == edge::reset) {
                ASSERT_TRUE(held_keys::report_claim(l.asking, true));
            }
            if (e == edge::cut || e == edge::reset)
                l.close_holding();
            EXPECT_FALSE(held_keys::read_decision(l.asking, 100));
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
        EXPECT_TRUE(held_keys::answer_waiting(l.holding, 1000));
        std::uint32_t window = 0;
        EXPECT_EQ(held_keys::read_answer(l.holding, &window, 1000), held_keys::answer::lost);
    }
    {
        // A refusal is no claim, and the holder says it gave up.
        line l;
        ASSERT_TRUE(held_keys::report_claim(l.asking, false));
        EXPECT_FALSE(held_keys::pass_keys(l.holding, {}, 1000, 1000));
        EXPECT_EQ(held_keys::read_keys(l.asking, 1000), std::vector<typed_key>{});
        EXPECT_FALSE(held_keys::read_decision(l.asking, 1000));
    }
}

// The hand-over against an asking end that is slow at each of its steps, or
// refuses, or goes: wherever the keys end up, they are typed exactly once,
// either by the asking end's dialog (after a commit it read, and while its
// window is there) or by the holder typing them back (pass_keys false).
TEST(HeldKeys, EachKeyIsTypedOnceHoweverLateAnyAnswerComes)
{
    constexpr int claim_bound = 150, delivery_bound = 150, late = 450;
    enum class step { claim, refuse, go_before_claim, go_after_commit, silent_after_commit };
    const struct {
        const char* what;
        step does;
        int claim_after_ms; // the asking end's delay before its claim
        int report_after_ms; // and before it reads the decision and reports
        bool window_there; // its dialog can type them at the commit
        bool holder_keeps; // what pass_keys says: the keys are the other end's
    } cases[] = {
        {"in time", step::claim, 0, 0, true, true},
        {"claimed late: the holder gave up", step::claim, late, 0, true, false},
        {"claimed just before the bound, decided slowly", step::claim, claim_bound / 3, late, true, true},
        {"committed, then the window went", step::claim, 0, 0, false, false},
        {"refused", step::refuse, 0, 0, true, false},
        {"refused late", step::refuse, late, 0, true, false},
        {"gone before it claimed", step::go_before_claim, 0, 0, true, false},
        {"gone after the commit", step::go_after_commit, 0, 0, true, true},
        {"silent after the commit", step::silent_after_commit, 0, 0, true, true},
    };
    const std::vector<typed_key> typed{{true, 43, 0, 10}, {false, 43, 0, 20}, {true, 26, 0, 30}, {false, 26, 0, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line l;
        int typed_by_dialog = 0;
        std::thread asking([&] {
            const auto keys = held_keys::read_keys(l.asking, 1000);
            ASSERT_EQ(keys, typed);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.claim_after_ms));
            if (c.does == step::go_before_claim) {
                l.close_asking();
                return;
            }
            held_keys::report_claim(l.asking, c.does != step::refuse);
            std::this_thread::sleep_for(std::chrono::milliseconds(c.report_after_ms));
            // The dialog types what it kept on a commit only.
            if (!held_keys::read_decision(l.asking, 2000))
                return;
            if (c.window_there)
                ++typed_by_dialog;
            if (c.does == step::go_after_commit)
                l.close_asking();
            else if (c.does == step::claim)
                held_keys::report_delivery(l.asking, c.window_there);
        });
        const bool keeps = held_keys::pass_keys(l.holding, typed, claim_bound, delivery_bound);
        const int typed_back = keeps ? 0 : 1;
        asking.join();
        EXPECT_EQ(typed_by_dialog + typed_back, 1);
        EXPECT_EQ(keeps, c.holder_keeps);
    }
}

} // namespace
