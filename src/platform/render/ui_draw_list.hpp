#pragma once
// What the UI layer hands the renderer each frame: quads and texts in window pixels (origin at
// the top left), drawn over the 3D scene in the order added.

#include <algorithm>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/color.hpp"

namespace hm {

class Texture;

/// Fill methods of a filled image.
enum UiFillMethod : int {
    kUiFillNone = 0,
    kUiFillHorizontal = 1, ///< origin 0 left, 1 right
    kUiFillVertical = 2,   ///< origin 0 bottom, 1 top
    kUiFillRadial360 = 3,  ///< origin 0 bottom, 1 right, 2 top, 3 left
};

struct UiQuad {
    glm::vec4 rect{0.0f}; ///< x, y, w, h in pixels, origin top left
    Color color = Color::white();
    const Texture* texture = nullptr;     ///< nullptr: plain colour
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f}; ///< u0, v0, u1, v1 (v0 at the top)
    int fill_method = kUiFillNone;
    float fill_amount = 1.0f;
    int fill_origin = 0;
    bool fill_clockwise = true;               ///< radial fills
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f}; ///< x, y, w, h; w < 0: no clip
    /// Pixels. A radius rounds the corners; a softness fades the edge out over that many pixels
    /// on each side of it (a shadow: the quad is drawn that much larger). Unfilled quads only.
    float corner_radius = 0.0f;
    float softness = 0.0f;
    /// Pixels: > 0 draws only a ring of this width inside the edge (a focus ring).
    float outline = 0.0f;
    bool operator==(const UiQuad&) const = default;
};

enum UiAlign : int {
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
};

struct UiText {
    std::string text;     ///< UTF-8, "\n" breaks lines
    glm::vec4 rect{0.0f}; ///< x, y, w, h in pixels, origin top left
    float size = 14.0f;   ///< pixel height of the font
    Color color = Color::black();
    int align = kUpperLeft; ///< 0..8: upper-left .. lower-right
    bool wrap = true;       ///< breaks lines at spaces to fit the rect's width
    bool bold = false;
    bool icon = false; ///< drawn with the icon font (text holds icon code points)
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f}; ///< w < 0: no clip
    bool operator==(const UiText&) const = default;
};

/// The list keeps its items' storage between frames: clear() only forgets how many there are,
/// a text's string is made with room for a label (kTextRoom bytes), reserve() makes the slots
/// a scene can need up front,
/// and an item added in a slot that held one of the same kind is assigned in place (a text
/// reuses its string's buffer); a text that lands where a quad was takes the buffer of a text
/// that gave its slot to a quad, so items shifting by one do not allocate either.
class UiDrawList {
  public:
    using Item = std::variant<UiQuad, UiText>;

    UiDrawList() = default;
    UiDrawList(const UiDrawList& other) { append(other); }
    UiDrawList& operator=(const UiDrawList& other)
    {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    UiDrawList(UiDrawList&&) noexcept = default;
    UiDrawList& operator=(UiDrawList&&) noexcept = default;

    /// Bytes a text's string has room for when its slot is made: a label's text changing in
    /// play (a count, a step) then lands in it without an allocation.
    static constexpr size_t kTextRoom = 128;

    void clear() { size_ = 0; }
    /// Room for `items` items, `texts` of them texts with room for a label: a list that grows
    /// to that many takes nothing from the heap (the text buffers pass from slot to slot as
    /// texts and quads trade places).
    void reserve(size_t items, size_t texts)
    {
        items_.reserve(std::max(items, texts));
        spare_.reserve(std::max(items, texts));
        while (items_.size() < texts) {
            items_.emplace_back(roomy_text());
        }
    }
    void quad(const UiQuad& q) { put(q); }
    void text(const UiText& t) { put(t); }
    /// A text item to fill in: every field is left as the default but the string, which is
    /// empty and keeps the buffer of the text that held this slot before (or a spare one).
    UiText& new_text()
    {
        if (size_ < items_.size()) {
            if (auto* old = std::get_if<UiText>(&items_[size_])) {
                std::string buffer = std::move(old->text);
                *old = UiText{};
                old->text = std::move(buffer);
                old->text.clear();
                ++size_;
                return *old;
            }
            UiText& t = items_[size_].emplace<UiText>();
            t.text = take_spare();
            ++size_;
            return t;
        }
        UiText t;
        t.text = take_spare();
        items_.emplace_back(std::move(t));
        return std::get<UiText>(items_[size_++]);
    }
    /// A plain coloured rectangle.
    void rect(glm::vec4 r, Color c)
    {
        UiQuad q;
        q.rect = r;
        q.color = c;
        quad(q);
    }
    /// Adds every item of another list, in its order.
    void append(const UiDrawList& other)
    {
        for (const Item& item : other.items()) {
            put(item);
        }
    }
    /// Replaces item i (i < size()), keeping string buffers as put() does.
    void set(size_t i, const Item& item)
    {
        Item& slot = items_[i];
        if (const auto* t = std::get_if<UiText>(&item)) {
            if (auto* old = std::get_if<UiText>(&slot)) {
                *old = *t;
                return;
            }
            UiText& fresh = slot.emplace<UiText>();
            fresh.text = take_spare();
            fresh = *t;
            return;
        }
        if (auto* old = std::get_if<UiText>(&slot)) {
            spare_.push_back(std::move(old->text));
        }
        slot = std::get<UiQuad>(item);
    }

    std::span<const Item> items() const { return {items_.data(), size_}; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t quad_count() const;
    size_t text_count() const;
    /// The same items in the same order (the renderer then keeps last frame's geometry).
    bool operator==(const UiDrawList& other) const
    {
        const auto a = items();
        const auto b = other.items();
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    void put(const UiQuad& q)
    {
        if (size_ < items_.size()) {
            Item& slot = items_[size_];
            if (auto* old = std::get_if<UiText>(&slot)) {
                spare_.push_back(std::move(old->text)); // kept for the next text in a quad's slot
            }
            slot = q;
        } else {
            items_.emplace_back(q);
        }
        ++size_;
    }
    void put(const UiText& t)
    {
        // Copied into a kept buffer (the slot's own, or one a text left behind): a string
        // assigned over one with room takes no allocation.
        new_text() = t;
    }
    void put(const Item& item)
    {
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            put(*q);
        } else {
            put(std::get<UiText>(item));
        }
    }
    static UiText roomy_text()
    {
        UiText t;
        t.text.reserve(kTextRoom);
        return t;
    }
    /// An empty string with the buffer of a text that gave up its slot to a quad, if any.
    std::string take_spare()
    {
        if (spare_.empty()) {
            std::string s;
            s.reserve(kTextRoom);
            return s;
        }
        std::string s = std::move(spare_.back());
        spare_.pop_back();
        s.clear();
        return s;
    }

    std::vector<Item> items_; ///< [0, size_) are the list; the rest are kept buffers
    size_t size_ = 0;
    std::vector<std::string> spare_; ///< buffers of texts whose slots now hold quads
};

} // namespace hm
