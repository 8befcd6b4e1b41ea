// The policy document loader: turns the cached privacy-policy page (a fixed subset of HTML with
// a style block) into one text with bold, italic and colour tags for a plain label, and hands
// the places of its links to the label's HypertextContainer.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class HypertextContainer;

class DocLoader : public quill::Component {
public:
    // One attribute of a tag, or one declaration of a style rule.
    struct Parameter {
        static constexpr std::string_view ID = "id";
        static constexpr std::string_view TYPE = "type";
        static constexpr std::string_view CLASS = "class";
        static constexpr std::string_view HREF = "href";

        std::string name;
        std::string value;

        static Parameter Create(std::string_view name, std::string_view value);
        static const Parameter& CssStyleParameter(); // type = "text/css"
        friend bool operator==(const Parameter& a, const Parameter& b) = default;
        std::size_t Hash() const; // hash(name) * 31 + hash(value)
        struct Hasher {
            std::size_t operator()(const Parameter& p) const { return p.Hash(); }
        };
    };

    struct TagScan;
    struct TagView; // a tag read in place, as views into the page: the converter's own (DocTagReader.h)

    // One tag. Its text is its normal form: <name a="v" b="w"> or </name>.
    struct Tag {
        static constexpr char TAG_OPEN = '<';
        static constexpr char TAG_SLASH = '/';
        static constexpr char TAG_CLOSE = '>';
        static constexpr char SPACE = ' ';
        static constexpr char EQ = '=';
        static constexpr char QUOTE = '"';
        static constexpr std::string_view DIV = "div";
        static constexpr std::string_view STYLE = "style";
        static constexpr std::string_view PARAGRAPH = "p";
        static constexpr std::string_view SPAN = "span";
        static constexpr std::string_view HYPERLINK = "a";
        static constexpr std::string_view LIST = "ul";
        static constexpr std::string_view LIST_ITEM = "li";

        bool isEnd = false;
        std::string name;
        std::vector<Parameter> parameters;

        static Tag Create(int startEnd01, std::string_view name, std::vector<Parameter> parameters);
        std::string ToString() const;
        operator std::string() const { return ToString(); }
        std::size_t Length() const; // of its text
        friend bool operator==(const Tag& a, const Tag& b) = default;
        std::size_t Hash() const; // hash(name), all bits inverted for an end tag

        static TagScan Read(std::string_view input); // the first tag, where it stands, or a fault
        static std::optional<Tag> Next(std::string_view input); // the first tag; none if none or malformed
    };

    // What reading the first tag of a text found. A "<" with no ">" after it, an attribute
    // without "=" or without its two double quotes make the tag malformed: then `tag` is none
    // and `fault` says why.
    struct TagScan {
        std::optional<Tag> tag;
        std::size_t at = std::string_view::npos; // where its "<" stands
        const char* fault = nullptr;
    };

    // The style sheet: rules .class{...} and .class>element:pseudo{...}, merged by class name.
    class CssData {
    public:
        enum class Decoration { Bold = 0, Italic = 1 };
        static constexpr std::string_view decorationNames[2] = { "font-weight", "font-style" };
        static constexpr std::string_view decorationValues[2] = { "700", "italic" };
        static constexpr std::pair<std::string_view, std::string_view> decorationTags[2]
            = { { "<b>", "</b>" }, { "<i>", "</i>" } };
        static constexpr std::string_view SUBSTITUTE_PARAM_NAME = "content";

        struct Unit {
            static constexpr char DOT = '.';
            static constexpr char BR_OPEN = '{';
            static constexpr char BR_CLOSE = '}';
            static constexpr char COLON = ':';
            static constexpr char SEMICOLON = ';';
            static constexpr char NAME_EXT = '>';

            std::string name;
            std::optional<Parameter> substitute; // element name and pseudo-class of class>element:pseudo
            std::vector<Parameter> parameters; // declarations as written, not trimmed
            // Filled by CssData::Parse: the first declaration of each decoration property and of
            // "content", as indexes into parameters, or -1.
            int firstDecoration[2] = { -1, -1 };
            int firstContent = -1;

            bool IsCorrect() const; // the name holds no brace
            // The next rule of `rawText`, which then holds the text after it; none when no rule is
            // left. A declaration without ":" is skipped; when `skipped` is given, the ones that
            // are not blank are listed there (as views into `rawText`).
            static std::optional<Unit> Next(
                std::string_view& rawText, std::vector<std::string_view>* skipped = nullptr);
        };

        static CssData Parse(std::string_view rawText, std::vector<std::string_view>* skipped = nullptr);
        // The (opening, closing) tag pairs of the units named, bold before italic.
        std::vector<std::pair<std::string_view, std::string_view>> GetRighTextTags(
            const std::vector<std::string_view>& unitNames) const;
        std::string GetSubstitition(const std::vector<std::string_view>& unitNames, std::string_view tagName) const;

        // The first declaration of the decoration's property over the units named, in order.
        const Parameter* FirstDeclaration(const std::vector<std::string_view>& unitNames, Decoration d) const;
        // The last of the units named whose substitute is for the element `tagName`.
        const Unit* LastSubstitute(const std::vector<std::string_view>& unitNames, std::string_view tagName) const;

        const std::vector<Unit>& Units() const { return units; }
        const Unit* Find(std::string_view name) const;

    private:
        struct NameHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
        };
        std::vector<Unit> units;
        std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> _byName;
        std::vector<std::unordered_set<Parameter, Parameter::Hasher>> _declared; // per unit, for merging
    };

    static constexpr char NEWLINE = '\n';
    static constexpr char TAB = '\t';
    static constexpr char QUOTE = '"';
    static constexpr int MAX_REDIRECTS = 16; // a longer chain of redirect notices ends the conversion

    // The host's entry point: converts the cached document (at once, inside this call, through a
    // routine of this component, so its object must be switched on) unless a conversion already
    // succeeded; then read Result, LoadedHeader and LoadedText.
    void Init(std::string textUrl, quill::Color hyperlinkColor, HypertextContainer* hrefContainer);

    std::optional<bool> Result() const { return m_Result; } // none until a conversion completes
    const std::string& LoadedHeader() const { return m_LoadedHeader; }
    const std::string& LoadedText() const { return m_LoadedText; }
    const std::string& TextUrl() const { return textUrl; }
    const std::string& FailureReason() const { return _failure; } // why Result is false; else empty
    const std::deque<std::string>& HrefValues() const { return hrefValues; }
    const CssData& Css() const { return cssData; }

    // Inner steps, open to the tests and the policy command.
    void Parse(std::string_view htmlText, std::string_view sourceName = "PolicyTextCache");
    static std::string ReplaceSpecialChars(std::string_view input);
    const std::string& OpenHrefColorTag();
    const std::string& CloseHrefColorTag();

    std::string DIV_ID = "contents"; // id of the body div; a redirect notice may name another

private:
    // The conversion reads the page in place: tags are found through one index of the body's
    // "<" and end tags (kept in its Walk) and read as views (TagView), and the enclosing tags live
    // in one chain per conversion. These are defined with the converter.
    struct Level;
    struct Walk;
    using Chain = std::vector<Level>; // enclosing tags, outermost first
    Level Enter(const TagView& tag) const;

    quill::Routine MainRoutine();
    void FollowRedirect(const std::string& divConverted);
    std::optional<std::string_view> InsideTag(std::string_view& content, const TagView& tag);
    void NextTag(std::string_view content, TagView& tag); // tag.at is npos when none is left
    std::string ParseLevelMain(std::string_view content);
    void ParseParagraph(std::string_view content, Chain& parents, std::string& out);
    void ParseList(std::string_view content, Chain& parents, std::string& out);
    void DecorateByCss(std::string_view content, const Chain& parents, std::string& out) const;
    std::string_view CheckForSubstitution(const Chain& parents) const;
    void FeedHyperText(std::string_view finalText);
    void Fail(std::string_view at, std::string message); // records the first fault; conversion ends
    std::string PlaceOf(std::string_view at) const;

    std::string textUrl;
    quill::Color hyperlinkColor;
    quill::Handle<HypertextContainer> hrefContainer;
    CssData cssData;
    bool isFirstLine = false;
    bool isRedirect = false;
    std::string redirectUrl;
    std::optional<std::string> m_openHrefColorTag;
    std::optional<std::string> m_closeHrefColorTag;
    std::deque<std::string> hrefValues;
    std::optional<bool> m_Result;
    std::string m_LoadedHeader;
    std::string m_LoadedText;

    std::string_view _document; // the page being converted, for the places of faults
    Walk* _walk = nullptr; // of the conversion under way
    std::string _sourceName; // what fault lines call it
    std::optional<std::string> _fault; // the first fault of this conversion, with its place
    std::string _failure; // why the last conversion left Result false
    std::vector<std::string> _redirectedFrom; // divs converted in this chain of redirect notices
    bool _following = false; // Init is following a redirect notice
};
