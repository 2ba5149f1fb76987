/*
 * Rebuilds the fixture before each test; the folder stays until the next init() replaces it.
 */
#include "drop_suite.h"

#include <QTest>

void DropSuite::init()
{
    files = std::make_unique<QTemporaryDir>();
    main_window = std::make_unique<MainWindow>();
    driver = std::make_unique<DropDriver>(*main_window);
    main_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_window.get()));
}

void DropSuite::cleanup()
{
    // Refers to the window, so it goes first.
    driver.reset();
    main_window.reset();
    QVERIFY(open_palette_windows().isEmpty());
}
