// Owning holders for reference-counted interfaces and automation strings.
#pragma once

#include <oaidl.h>

#include <utility>

// Holds one reference on p while p is non-null: copying adds a reference, moving hands the
// existing one over, and the destructor gives it back.
template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : p(p)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* q) noexcept
    {
        // The new reference is taken before the old one is dropped, so assigning the pointer
        // already held is harmless: a count of 1 goes to 2 and back to 1, never to 0.
        if (q)
            q->AddRef();
        Release();
        p = q;
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        // Without this test a self-move would release the object and leave the holder empty.
        if (this != &other) {
            Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }

    // Drops the held reference.
    void Release() noexcept
    {
        // p is nulled before the call, so code that re-enters this holder during Release finds it
        // empty and cannot release twice.
        if (T* q = std::exchange(p, nullptr))
            q->Release();
    }
    // Takes over a reference without adding one.
    void Attach(T* q) noexcept
    {
        // q must bring its own reference even if it equals p, because the held one is dropped
        // first.
        Release();
        p = q;
    }
    // The caller now owns the reference and must release it.
    T* Detach() noexcept { return std::exchange(p, nullptr); }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // For out parameters: the holder must be empty.
    T** operator&() noexcept { return &p; }
    bool operator!() const noexcept { return p == nullptr; }

    template <class Q>
    HRESULT QueryInterface(REFIID iid, Q** pp) const
    {
        // An empty holder fails here and leaves *pp untouched.
        if (!p)
            return E_POINTER;
        return p->QueryInterface(iid, reinterpret_cast<void**>(pp));
    }

    T* p = nullptr;
};

// Sole owner of one string; copying is deleted because two holders would free the same BSTR.
class CComBSTR {
public:
    CComBSTR() noexcept = default;
    explicit CComBSTR(LPCOLESTR text) : m_str(text ? SysAllocString(text) : nullptr) {}
    CComBSTR(const CComBSTR&) = delete;
    CComBSTR& operator=(const CComBSTR&) = delete;
    ~CComBSTR() { SysFreeString(m_str); }

    unsigned int Length() const noexcept { return SysStringLen(m_str); }
    operator BSTR() const noexcept { return m_str; }
    // Nothing is freed here, so call Empty() before reusing a filled holder as an out parameter.
    BSTR* operator&() noexcept { return &m_str; }
    void Empty() noexcept
    {
        SysFreeString(m_str);
        // Keeps the destructor from freeing the string again.
        m_str = nullptr;
    }

    BSTR m_str = nullptr;
};

// A VARIANT that is cleared when it goes: empty (VT_EMPTY) or a 32-bit
// integer (VT_I4), as collection indexes are passed.
class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { VariantInit(this); }
    CComVariant(LONG value) noexcept
    {
        VariantInit(this);
        // vt says which union member is valid: CComVariant(2) is VT_I4 with lVal 2, which
        // IHTMLElementCollection::item takes as the third element.
        vt = VT_I4;
        lVal = value;
    }
    CComVariant(const CComVariant&) = delete;
    CComVariant& operator=(const CComVariant&) = delete;
    ~CComVariant() { VariantClear(this); }
};
