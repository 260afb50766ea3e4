/*
 * Checks the error classes as plain values that can be thrown, caught through their bases and
 * copied. The wide message() carries the text of the single error, while what() is one fixed
 * narrow string for them all. For com_error the tests follow the path from an HRESULT to the
 * system's text for it, with a fallback when there is none. They also count references on an
 * attached interface, using an object that records each AddRef and Release.
 */
#include "support/com_error.h"
#include "support/system_error.h"
#include "support/texception.h"
#include "support/truntime_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// A reference-counted object that records what is done to it.
class counted_object final : public IUnknown {
public:
    // Hands out no interface, so AddRef and Release are the only calls that change the counts.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        ++add_refs;
        return ++refs;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Does not delete the object at zero, since the tests keep it on the stack and read its
        // counters after the last holder is gone.
        ++releases;
        return --refs;
    }

    ULONG refs = 1; // the test's own reference
    // Running totals kept beside refs: an extra AddRef matched by an extra Release leaves refs
    // unchanged but shows up here.
    int add_refs = 0;
    int releases = 0;
};

const HRESULT invalid_datatype = static_cast<HRESULT>(0x8007070C);

TEST(ErrorTypes, WhatIsTheSameFixedTextForEveryClass)
{
    const zeph::texception base(L"first message");
    const zeph::truntime_error runtime(L"second message");
    const com::com_error com_err(invalid_datatype);
    const zeph::texception empty(L"");
    // Calling through std::exception pointers checks the what() that a handler for the common base
    // would get.
    for (const std::exception* e : {static_cast<const std::exception*>(&base),
                                    static_cast<const std::exception*>(&runtime),
                                    static_cast<const std::exception*>(&com_err),
                                    static_cast<const std::exception*>(&empty)})
        EXPECT_STREQ(e->what(), "zeph::texception");
}

TEST(ErrorTypes, KeepTheirMessageThroughCopies)
{
    const zeph::texception base(L"a message \x00e9");
    const zeph::texception base_copy(base);
    EXPECT_EQ(base.message(), L"a message \x00e9");
    EXPECT_EQ(base_copy.message(), base.message());

    const zeph::truntime_error runtime(L"run-time failure");
    const zeph::truntime_error runtime_copy(runtime);
    EXPECT_EQ(runtime_copy.message(), L"run-time failure");
}

TEST(ComError, CarriesTheCodeAndTheSystemTextAsMessage)
{
    const struct {
        HRESULT code;
    } cases[] = {{invalid_datatype}, {static_cast<HRESULT>(0x80070002)}, {static_cast<HRESULT>(0x80070005)},
                 {static_cast<HRESULT>(0x80070483)}};
    for (const auto& c : cases) {
        const com::com_error e(c.code);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.info(), nullptr);
        EXPECT_EQ(e.message(), zeph::system_error_text(static_cast<DWORD>(c.code)));
        // The comparison above would also hold if both sides were the fallback text, so that case
        // is ruled out here.
        EXPECT_NE(e.message(), L"Unknown error");
        // Has to stop the test when the message is empty, because back() on an empty string is
        // undefined. The two checks after it make sure that no line break is left at the end.
        ASSERT_FALSE(e.message().empty());
        EXPECT_NE(e.message().back(), L'\n');
        EXPECT_NE(e.message().back(), L'\r');
    }
}

TEST(ComError, CodeWithoutSystemTextSaysUnknownError)
{
    const com::com_error e(static_cast<HRESULT>(0x2000ABCD));
    EXPECT_EQ(e.message(), L"Unknown error");
    EXPECT_EQ(e.code(), static_cast<HRESULT>(0x2000ABCD));
}

TEST(ComError, IsCaughtByEveryBase)
{
    // Counts the handlers that ran; each of the four blocks must add one.
    int caught = 0;
    try {
        throw com::com_error(invalid_datatype);
    } catch (const zeph::truntime_error& e) {
        EXPECT_STREQ(e.what(), "zeph::texception");
        ++caught;
    }
    try {
        throw com::com_error(invalid_datatype);
    } catch (const zeph::texception& e) {
        EXPECT_EQ(e.message(), zeph::system_error_text(static_cast<DWORD>(invalid_datatype)));
        ++caught;
    }
    try {
        throw com::com_error(invalid_datatype);
    } catch (const std::exception& e) {
        // The cast finds the full type again, so the handler sees the thrown object itself and not
        // a copy cut down to its base.
        EXPECT_NE(dynamic_cast<const com::com_error*>(&e), nullptr);
        ++caught;
    }
    try {
        throw com::com_error(invalid_datatype);
    } catch (const com::com_error& e) {
        const com::com_error copy(e); // errors are plain values
        EXPECT_EQ(copy.code(), invalid_datatype);
        EXPECT_EQ(copy.message(), e.message());
        ++caught;
    }
    EXPECT_EQ(caught, 4);
    // A standard run-time error is not part of the tree.
    EXPECT_THROW(
        {
            try {
                // The inner handler must not match, which lets the exception travel on to
                // EXPECT_THROW.
                throw std::runtime_error("other");
            } catch (const zeph::texception&) {
                FAIL() << "a foreign exception was caught as texception";
            }
        },
        std::runtime_error);
}

TEST(ComError, WithoutAttachedInterfaceCopiesCountNothing)
{
    const com::com_error e(invalid_datatype);
    const com::com_error copy(e);
    EXPECT_EQ(copy.info(), nullptr);
    EXPECT_EQ(copy.code(), e.code());
    EXPECT_EQ(copy.message(), e.message());
}

TEST(ComError, EachHolderOfAnAttachedInterfaceHoldsOneReference)
{
    counted_object object;
    {
        // The constructor adds its own reference and does not take over the caller's: 1 becomes 2.
        // The two copies below bring it to 4 with three AddRef calls in all, and leaving the inner
        // block gives two back.
        com::com_error first(E_FAIL, &object);
        EXPECT_EQ(first.info(), &object);
        EXPECT_EQ(object.refs, 2u);
        {
            const com::com_error second(first);
            const com::com_error third(second);
            EXPECT_EQ(third.info(), &object);
            EXPECT_EQ(object.refs, 4u);
            EXPECT_EQ(object.add_refs, 3);
            EXPECT_EQ(object.releases, 0);
        }
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(object.releases, 2);
    }
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(object.add_refs, 3);
    EXPECT_EQ(object.releases, 3);
}

TEST(ComError, ThrownWithAnInterfaceGivesEveryReferenceBack)
{
    counted_object object;
    try {
        throw com::com_error(E_FAIL, &object);
    } catch (const com::com_error& caught) {
        const com::com_error copy(caught);
        EXPECT_EQ(copy.info(), &object);
        // At least three: the test's own, the exception object's and the copy's. It is a lower
        // bound because throwing may make further copies.
        EXPECT_GE(object.refs, 3u);
    }
    // Checked after the handler, since the exception object lives until the handler ends and holds
    // its reference until then.
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(object.add_refs, object.releases);
}

} // namespace
