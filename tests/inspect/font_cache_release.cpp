// Releases cairo's and fontconfig's caches once all tests have run, so that
// the leak checker of a sanitizer build sees only what the tests leaked.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace {

class FontCacheRelease : public ::testing::Environment {
  public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

const ::testing::Environment* const kRelease =
    ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

} // namespace
