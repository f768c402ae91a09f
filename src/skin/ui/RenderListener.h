#pragma once

#include "platform/ui/Canvas.h"

namespace skin {

class IRenderChild;

// Told by a render child that it has changed and the picture window should be composed again.
class IRenderListener {
public:
    virtual ~IRenderListener() = default;
    virtual void OnRenderRequest(IRenderChild* child) = 0;
};

// Something drawn into a picture window's composition after its background, in window coordinates.
class IRenderChild {
public:
    virtual ~IRenderChild() = default;
    virtual bool IsRenderVisible() const = 0;
    // Draws the child; whatever it changes on the canvas (clips, offsets) it undoes before answering.
    virtual void RenderTo(platform::ui::Canvas& canvas) = 0;

    void SetRenderListener(IRenderListener* listener) { m_listener = listener; }
    IRenderListener* GetRenderListener() const { return m_listener; }

protected:
    // Asks the listener, if any, to compose again.
    void RequestRender() {
        if (m_listener != nullptr) {
            m_listener->OnRenderRequest(this);
        }
    }

private:
    IRenderListener* m_listener = nullptr;
};

}  // namespace skin
