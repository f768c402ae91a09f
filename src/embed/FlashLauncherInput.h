#pragma once

namespace embed {

// What reaches the launcher movie of the mouse. The movie shows no menu of its own on a right press and
// sees no moves while the left button is held: a drag arrives as the press and the release only.
class CFlashLauncherInput {
public:
    enum class Pointer { kPress, kRelease, kMove };

    // Notes the pointer event and answers whether it is kept from the movie. `button` is 1 left, 2
    // middle, 3 right (ignored for moves).
    bool Swallow(Pointer event, int button);
    bool IsLeftHeld() const { return m_leftHeld; }

private:
    bool m_leftHeld = false;
};

}  // namespace embed
