// ElementNames.h - the names of the elements of a property-set text, held in one constant table.
#ifndef PTIOLITE_PROPSET_ELEMENTNAMES_H
#define PTIOLITE_PROPSET_ELEMENTNAMES_H

#include "PtIOLiteTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace PtIOLite {

using WideView = std::basic_string_view<WideChar>;

// An ASCII text of the markup held as wide code units, made at compile time, so that one spelling
// serves both definitions of WideChar (wchar_t and char16_t). Capacity counts the units; no
// terminator is stored. A longer text fails to compile where it is a constant, as here it always is.
template <std::size_t Capacity>
struct MarkupText {
    WideChar units[Capacity] = {};
    std::size_t length = 0;

    constexpr MarkupText() = default;
    // Implicit, so that a table of markup texts reads as a list of literals.
    constexpr MarkupText(const char* ascii) {
        for (; ascii[length] != 0; ++length)
            units[length] = static_cast<WideChar>(ascii[length]);
    }
    constexpr WideView view() const noexcept { return WideView(units, length); }

    // Appends the units of text, which must fit: every caller appends pieces of known length.
    constexpr MarkupText& operator+=(WideView text) noexcept {
        for (const WideChar unit : text)
            units[length++] = unit;
        return *this;
    }
    constexpr MarkupText& operator+=(WideChar unit) noexcept {
        units[length++] = unit;
        return *this;
    }
};

// The elements that a property-set text names, in the order of the table below: the property
// element, then the value elements in the order in which a value element's name is matched.
enum class Element : std::size_t { Prop, String, Double, Int, UInt, DateTime, BoolVal };
constexpr std::size_t ElementCount = 7;

// The longest name is "datetime".
inline constexpr MarkupText<8> ElementNames[ElementCount] = {
    "prop", "string", "double", "int", "uint", "datetime", "boolval",
};

constexpr WideView ElementName(Element element) noexcept {
    return ElementNames[static_cast<std::size_t>(element)].view();
}

// The closing tag "</name>" of an element, made without the heap; the longest is "</datetime>".
constexpr MarkupText<11> ClosingTag(Element element) noexcept {
    MarkupText<11> tag("</");
    tag += ElementName(element);
    tag += WideChar('>');
    return tag;
}

// One text of each element, made once at compile time by make, for a search whose element is
// known only at run time.
template <std::size_t Capacity>
struct ElementTexts {
    MarkupText<Capacity> texts[ElementCount];

    constexpr WideView of(Element element) const noexcept {
        return texts[static_cast<std::size_t>(element)].view();
    }
};

template <std::size_t Capacity>
constexpr ElementTexts<Capacity> TextOfEveryElement(MarkupText<Capacity> (*make)(Element)) {
    ElementTexts<Capacity> table{};
    for (std::size_t index = 0; index < ElementCount; ++index)
        table.texts[index] = make(static_cast<Element>(index));
    return table;
}

inline constexpr ElementTexts<11> ClosingTags = TextOfEveryElement(ClosingTag);

constexpr WideView ClosingTagOf(Element element) noexcept { return ClosingTags.of(element); }

// The opening tag "<name>" of an element and, for a value element, the end of a property
// element written as usual behind its value, "</name></prop>"; the longest are "<datetime>"
// and "</datetime></prop>".
constexpr MarkupText<10> ElementOpeningTag(Element element) noexcept {
    MarkupText<10> tag("<");
    tag += ElementName(element);
    tag += WideChar('>');
    return tag;
}
constexpr MarkupText<18> ValueAndPropertyEnd(Element element) noexcept {
    MarkupText<18> end;
    end += ClosingTag(element).view();
    end += ClosingTag(Element::Prop).view();
    return end;
}

inline constexpr ElementTexts<10> OpeningTags = TextOfEveryElement(ElementOpeningTag);
inline constexpr ElementTexts<18> ValueAndPropertyEnds = TextOfEveryElement(ValueAndPropertyEnd);

constexpr WideView OpeningTagOf(Element element) noexcept { return OpeningTags.of(element); }
constexpr WideView ValueAndPropertyEndOf(Element element) noexcept {
    return ValueAndPropertyEnds.of(element);
}

// The value element whose name this is, letter case included: false for "prop" and every other
// name.
constexpr bool ValueElementNamed(WideView name, Element& element) noexcept {
    for (std::size_t index = static_cast<std::size_t>(Element::String); index < ElementCount;
         ++index) {
        if (ElementNames[index].view() == name) {
            element = static_cast<Element>(index);
            return true;
        }
    }
    return false;
}

} // namespace PtIOLite

#endif // PTIOLITE_PROPSET_ELEMENTNAMES_H
