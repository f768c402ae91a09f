/*
 * Tracks the left button through its presses and releases, which themselves pass on to the movie;
 * moves are held back only between the two.
 */
#include "embed/FlashLauncherInput.h"

namespace embed {

bool CFlashLauncherInput::Swallow(Pointer event, int button) {
    switch (event) {
        case Pointer::kPress:
            if (button == 1) {
                m_leftHeld = true;
            }
            return button == 3;
        case Pointer::kRelease:
            if (button == 1) {
                m_leftHeld = false;
            }
            return false;
        case Pointer::kMove:
            return m_leftHeld;
    }
    return false;
}

}  // namespace embed
