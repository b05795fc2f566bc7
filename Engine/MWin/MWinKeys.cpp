// The keys on their way from the window to whoever takes them: which taker
// holds each key from its press to its release, and the presses a tick asks
// after (a shortcut, a screen's own key). The window writes the key-state
// table; past it, only this record decides who sees a key.
#include "EngWindow.h"
#include "MWin.h"
#include "PlatInput.h"

namespace
{
enum
{
    KEY_FREE,    // not held
    KEY_HELD,    // held, and its taker still takes the keys
    KEY_ORPHANED // held, its taker gone or its press taken by nobody
};

const int k_num_keys = 256;

bool IsModifierKey(int key)
{
    return key == PLAT_VK_SHIFT || key == PLAT_VK_CONTROL || key == PLAT_VK_MENU;
}

bool IsKey(int key)
{
    return key >= 0 && key < k_num_keys;
}

EngUInt8 ModifiersNow()
{
    return (EngUInt8)((eng_key_states[PLAT_VK_SHIFT] > 1 ? MWIN_KEY_SHIFT : 0) |
                      (eng_key_states[PLAT_VK_CONTROL] > 1 ? MWIN_KEY_CONTROL : 0));
}
} // namespace

void MWin::SetKeyTakerCB(KeyTakerCB cb, void* user)
{
    m_key_taker_cb = cb;
    m_key_taker_user = user;
}

EngUInt32 MWin::KeyTaker()
{
    return KeyTakerTag() * 4u + (m_key_taker_cb ? m_key_taker_cb(m_key_taker_user) & 3u : 0u);
}

// A held key's repeats would otherwise walk through the windows that follow
// the one it was pressed in, answering the next box or pressing the next
// screen's default button, or reach the table and choose or play cards.
bool MWin::KeyEventGoesNowhere(int kind, int key, int repeat)
{
    if (kind == ENG_INPUT_CHARACTER) return m_key_characters_dropped;
    m_key_characters_dropped = false;
    if (!IsKey(key)) return false;
    HeldKey& held = m_held_keys[key];
    const EngUInt32 taker = KeyTaker();
    if (kind == ENG_INPUT_KEY_DOWN && !repeat)
    {
        held.state = KEY_HELD;
        held.taker = taker;
        held.pressed = 1;
        held.modifiers = ModifiersNow();
        return false;
    }
    const bool reaches = held.state == KEY_HELD && held.taker == taker;
    if (kind == ENG_INPUT_KEY_UP)
    {
        held.state = KEY_FREE;
        return !reaches;
    }
    if (reaches)
    {
        held.pressed = 1;
        held.modifiers = ModifiersNow();
        return false;
    }
    held.state = KEY_ORPHANED;
    held.pressed = 0;
    m_key_characters_dropped = true;
    if (!IsModifierKey(key)) eng_key_states[key] = 0;
    return true;
}

void MWin::OrphanKeysOfGoneTakers()
{
    const EngUInt32 taker = KeyTaker();
    for (int key = 0; key < k_num_keys; key++)
    {
        HeldKey& held = m_held_keys[key];
        // A press let go already belongs to its taker as much as a held one.
        if (held.taker != taker)
        {
            if (held.state == KEY_HELD) held.state = KEY_ORPHANED;
            held.pressed = 0;
        }
        if (held.state == KEY_ORPHANED && !IsModifierKey(key)) eng_key_states[key] = 0;
    }
}

bool MWin::TakeKeyPress(int key)
{
    if (!IsKey(key) || !m_held_keys[key].pressed) return false;
    m_held_keys[key].pressed = 0;
    return true;
}

int MWin::KeyPressModifiers(int key)
{
    return IsKey(key) && m_held_keys[key].pressed ? m_held_keys[key].modifiers : -1;
}

bool MWin::IsKeyDownInPass(int key)
{
    return IsKey(key) && (m_held_keys[key].pressed || eng_key_states[key] > 1);
}

void MWin::DropKeyPress(int key)
{
    if (IsKey(key)) m_held_keys[key].pressed = 0;
}

void MWin::ForgetKeyPresses()
{
    for (HeldKey& held : m_held_keys)
        held.pressed = 0;
}
