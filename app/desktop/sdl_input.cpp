/*
 * Translates SDL events into calls on the platform's mouse and keyboard input. The event's type
 * picks the call; pointer positions go through the display's conversion and keys through the
 * virtual key table. The result tells whether the kind of event belongs here, not whether
 * something was sent: a middle button or a key without a virtual key still gives true.
 */
#include "app/desktop/sdl_input.h"

#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/window.h"

namespace desktop {

WPARAM virtualKeyOf(SDL_Keycode key)
{
    // SDL's letter keys carry lower-case codes and the virtual keys are the upper-case letters:
    // SDLK_c lies 2 past SDLK_a and gives 'C'. The three ranges work because both sides number
    // these keys consecutively.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<WPARAM>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    // Left and right modifiers share one virtual key, so the platform cannot tell them apart here.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    default:
        return 0;
    }
}

bool feedInput(const SDL_Event& event, const SdlDisplay& display)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        platform::mouseMoved(display.toScreen(event.motion.x, event.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Other buttons are swallowed: true keeps the caller from taking the event for one of
        // another kind.
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
            return true;
        auto button = event.button.button == SDL_BUTTON_LEFT ? platform::MouseButton::Left : platform::MouseButton::Right;
        auto action = event.type == SDL_MOUSEBUTTONDOWN ? platform::ButtonAction::Press : platform::ButtonAction::Release;
        platform::mouseButton(button, action, display.toScreen(event.button.x, event.button.y));
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        // The wheel event's own x and y are scroll amounts, so the pointer's position has to be
        // asked for separately.
        SDL_GetMouseState(&x, &y);
        // A flipped wheel reports its amounts with the sign reversed; negating them gives both
        // settings the same meaning, so a flipped -1 is passed on as 1.
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        platform::mouseWheel(notches, display.toScreen(x, y));
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        WPARAM key = virtualKeyOf(event.key.keysym.sym);
        if (key == 0)
            return true;
        // Release is tested first, so the repeat flag only divides key-downs into a new press and
        // a key held down.
        auto action = event.type == SDL_KEYUP ? platform::KeyAction::Release
            : event.key.repeat                ? platform::KeyAction::Repeat
                                              : platform::KeyAction::Press;
        platform::keyboardKey(key, action);
        return true;
    }
    case SDL_TEXTINPUT:
        // Characters come apart from the keys, as UTF-8 with the layout and Shift applied: the A
        // key alone gives the key 'A' above and the text "a" here. Characters of keys that have no
        // virtual key can still arrive this way.
        platform::keyboardText(event.text.text);
        return true;
    default:
        return false;
    }
}

} // namespace desktop
