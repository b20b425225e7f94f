// Interlocked reference counting and a one-interface QueryInterface for our COM objects.
#ifndef PLATFORM_COM_REF_COUNTED_H
#define PLATFORM_COM_REF_COUNTED_H

#include <atomic>

#include "platform/com/com.h"

namespace winplat {

// An object handed out with one reference and deleted when the last one is released.
template <typename Interface>
class RefCounted : public Interface {
public:
    win::ULONG AddRef() override { return ++references_; }
    win::ULONG Release() override {
        win::ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<win::ULONG> references_{1};
};

// QueryInterface for an object with one interface besides IUnknown.
template <typename Interface>
win::HRESULT AnswerQuery(Interface* self, win::REFIID iid, win::REFIID own, void** object) {
    if (object == nullptr) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == own) {
        *object = self;
        self->AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

}  // namespace winplat

#endif
