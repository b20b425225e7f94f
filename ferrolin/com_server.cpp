/*
 * Serves COM objects from an in-process module: a class id is looked up in a template table, a
 * class factory is made for the match, and the factory calls that template's create function.
 * Objects start with no references and raise a live count while they exist. That count, the server
 * lock count and the module handle are file-level state, and the two counts decide whether the
 * module may be unloaded.
 */
#include "ferrolin/com_server.h"

#include <new>

#include "ferrolin/asio_driver.h"

namespace ferrolin {

using namespace win;

namespace {

std::atomic<int32_t> liveObjectCount{0};
int32_t lockCount = 0;
HMODULE serverModule = nullptr;

CUnknown* CreateDriver(IUnknown* outer, HRESULT* result) { return CAsio::CreateInstance(outer, result); }

const FactoryTemplate kTemplates[] = {{u"Ferrolin", &CLSID_Ferrolin, &CreateDriver, nullptr}};

}  // namespace

CBaseObject::CBaseObject() { ++liveObjectCount; }
CBaseObject::~CBaseObject() { --liveObjectCount; }
int32_t CBaseObject::liveObjects() { return liveObjectCount.load(); }

// Without an outer object GetOwner yields inner_, so delegated calls end at this object's own
// count and query; with one they go to the aggregating object.
CUnknown::CUnknown(IUnknown* outer) : inner_(this), outer_(outer != nullptr ? outer : &inner_) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown) {
        *object = &inner_;
        NonDelegatingAddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
    int32_t count = ++references_;
    return static_cast<ULONG>(count < 1 ? 1 : count);
}

ULONG CUnknown::NonDelegatingRelease() {
    int32_t count = --references_;
    if (count == 0) {
        references_ = 1;  // no second delete from inside the destructor
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count < 1 ? 1 : count);
}

HRESULT CClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef() { return static_cast<ULONG>(++references_); }

ULONG CClassFactory::Release() {
    int32_t left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Under COM aggregation the outer object must ask for IUnknown first, because that is the
    // pointer that reaches the non-delegating side.
    if (outer != nullptr && iid != IID_IUnknown) return E_NOINTERFACE;
    HRESULT result = S_OK;
    CUnknown* created = template_->create(outer, &result);
    if (created == nullptr) return E_OUTOFMEMORY;
    if (FAILED(result)) {
        // No reference has been taken yet, so the object is deleted directly.
        delete created;
        return result;
    }
    // The count goes from 0 to 1 here, a successful query makes it 2, and the release leaves the
    // caller's 1. When the query fails, the release reaches 0 and deletes the object.
    created->NonDelegatingAddRef();
    result = created->NonDelegatingQueryInterface(iid, object);
    created->NonDelegatingRelease();
    return result;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
    if (lock) ++lockCount;
    else --lockCount;
    return S_OK;
}

HRESULT ServerGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    for (const FactoryTemplate& entry : kTemplates) {
        if (*entry.clsid != clsid) continue;
        auto* factory = new (std::nothrow) CClassFactory(&entry);
        if (factory == nullptr) return E_OUTOFMEMORY;
        // A factory is constructed with a count of 0; this first reference belongs to the caller.
        factory->AddRef();
        *object = static_cast<IClassFactory*>(factory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() { return lockCount > 0 || CBaseObject::liveObjects() != 0 ? S_FALSE : S_OK; }

void ServerAttach(HMODULE module) {
    serverModule = module;
    for (const FactoryTemplate& entry : kTemplates) {
        if (entry.initialise != nullptr) entry.initialise(true, entry.clsid);
    }
}

void ServerDetach() {
    for (const FactoryTemplate& entry : kTemplates) {
        if (entry.initialise != nullptr) entry.initialise(false, entry.clsid);
    }
}

HMODULE ServerModule() { return serverModule; }

}  // namespace ferrolin
