// A fresh simulator root with simulated endpoints, and registry reads for the driver's tests.
#ifndef FERROLIN_TESTS_DRIVER_FIXTURE_H
#define FERROLIN_TESTS_DRIVER_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "ferrolin/asio_driver.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/winreg/registry.h"

namespace ferrolintest {

// "spk" ("Speakers (Sim)") and "mic" ("Mic (Sim)"), both exclusive 2 x 16 bits at 44100 and 48000.
extern const char kTwoEndpoints[];

struct StoredValue {
    bool present = false;
    win::DWORD type = 0;
    std::string bytes;
};

StoredValue ReadStored(win::HKEY root, const std::string& path, const char* name);
// The settings key's value.
StoredValue Setting(const char* name);
void SetDword(const char* name, uint32_t value);
void SetText(win::HKEY root, const std::string& path, const char* name, const std::string& text);
void SetIdText(const char* name, const std::u16string& text);
std::string Utf16Bytes(const std::u16string& text);  // with the terminator
std::string DwordBytes(uint32_t value);

// Creates the driver as a host does and releases it at the end of the scope.
class Driver {
public:
    explicit Driver(ferrolin::ProbeProgress* progress = nullptr) : object_(new ferrolin::CAsio(nullptr, progress)) {
        object_->NonDelegatingAddRef();
    }
    ~Driver() { object_->NonDelegatingRelease(); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    ferrolin::CAsio* operator->() const { return object_; }
    ferrolin::CAsio* get() const { return object_; }

private:
    ferrolin::CAsio* object_;
};

class DriverTest : public ::testing::Test {
protected:
    void UseEndpoints(const std::string& config);
    void TearDown() override;

    winplattest::SimRoot root_;
};

}  // namespace ferrolintest

#endif
