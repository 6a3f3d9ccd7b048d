#pragma once

#include "scene/Scene.h"

// The first screen, "data/scenes/splash.sg.xml". The scene file runs the
// command "startPreload" when the splash is over, which replaces it with
// the loading screen. Should the file fail at that (unreadable, without a
// slideshow, or a script at the show's end that does not go on), the
// splash goes on by itself, with a log line: nothing else would ever end it.
class SplashScene : public vorn::Scene {
public:
    SplashScene();
    ~SplashScene() override;

    void onEnterStage() override;

    static void startPreload();

    // For tests, with the script commands cleared: the next splash on the
    // stage binds "startPreload" again.
    static void resetForTests();

private:
    // Whether every slideshow of the splash has run past its last slide.
    bool showsOver() const;

    bool fileRead_ = false;
};
