// The in-process server's COM plumbing: live-object and lock counts, the non-delegating
// unknown that every object derives from, the factory template table and the class factory.
#ifndef FERROLIN_COM_SERVER_H
#define FERROLIN_COM_SERVER_H

#include <atomic>
#include <cstdint>

#include "platform/com/com.h"

namespace ferrolin {

struct INonDelegatingUnknown {
    virtual win::HRESULT NonDelegatingQueryInterface(win::REFIID iid, void** object) = 0;
    virtual win::ULONG NonDelegatingAddRef() = 0;
    virtual win::ULONG NonDelegatingRelease() = 0;
    virtual ~INonDelegatingUnknown() = default;
};

// Counts the live objects of the server.
class CBaseObject {
public:
    CBaseObject();
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    static int32_t liveObjects();
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    explicit CUnknown(win::IUnknown* outer);
    win::HRESULT NonDelegatingQueryInterface(win::REFIID iid, void** object) override;
    win::ULONG NonDelegatingAddRef() override;
    win::ULONG NonDelegatingRelease() override;
    // The aggregating object, or this object's own non-delegating side.
    win::IUnknown* GetOwner() const { return outer_; }
    win::IUnknown* nonDelegating() { return &inner_; }

private:
    // The non-delegating side seen as an IUnknown.
    struct Inner final : win::IUnknown {
        explicit Inner(CUnknown* self) : self(self) {}
        win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
            return self->NonDelegatingQueryInterface(iid, object);
        }
        win::ULONG AddRef() override { return self->NonDelegatingAddRef(); }
        win::ULONG Release() override { return self->NonDelegatingRelease(); }
        CUnknown* self;
    };

    Inner inner_;
    win::IUnknown* outer_;
    std::atomic<int32_t> references_{0};
};

struct FactoryTemplate {
    const char16_t* name;
    const win::CLSID* clsid;
    CUnknown* (*create)(win::IUnknown* outer, win::HRESULT* result);
    void (*initialise)(bool loading, const win::CLSID* clsid);
};

class CClassFactory final : public win::IClassFactory {
public:
    explicit CClassFactory(const FactoryTemplate* entry) : template_(entry) {}
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;
    win::HRESULT CreateInstance(win::IUnknown* outer, win::REFIID iid, void** object) override;
    win::HRESULT LockServer(win::BOOL lock) override;

private:
    int32_t references_ = 0;
    const FactoryTemplate* template_;
};

// The entry points' work, over the server's factory template table.
win::HRESULT ServerGetClassObject(win::REFCLSID clsid, win::REFIID iid, void** object);
win::HRESULT ServerCanUnloadNow();
void ServerAttach(win::HMODULE module);
void ServerDetach();
win::HMODULE ServerModule();

}  // namespace ferrolin

#endif
