#pragma once
// Gives a GoogleTest program a QApplication for its whole run (the test folders link gtest_main).
// Include it in every test file that needs widgets; the environment is registered once.

#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

namespace torvane::test {

class TQtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "torvane-tests";
        static char* argv[] = {name, nullptr};
        // Headless unless the caller chose a platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) App_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { App_.reset(); }

  private:
    std::unique_ptr<QApplication> App_;
};

inline ::testing::Environment* const QtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

}  // namespace torvane::test
