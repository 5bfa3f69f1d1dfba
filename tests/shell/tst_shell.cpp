#include "tst_boot.h"
#include "tst_dashboard.h"
#include "tst_glyphs.h"
#include "tst_root_shell.h"
#include "tst_splash_onboarding.h"
#include "tst_startup.h"

#include "shell/guarded_zone.h"

#include "test_main.h"

int main(int argc, char **argv)
{
    // The module's application class, so a throw in an event handler is caught as in the program.
    quendral::GuardedApplication app(argc, argv);
    return runTests<TestStartup, TestBoot, TestRootShell, TestGuardedZone, TestSplashOnboarding, TestDashboard,
                    TestGlyphs>(argc, argv);
}
