/*
 * Builds the Help window's text from a fixed table of lines. Each entry is read as Latin-1 and the
 * entries are joined with carriage returns. The text is tag markup: bold, italic and font tags,
 * with the angle brackets it shows written as entities.
 */
#include "core/help_text.h"

#include <QStringList>

namespace lumivu
{

// Adjacent string literals join into one entry, so a paragraph spread over several source lines is
// still one line of the text. The empty entries become the blank lines between paragraphs. The
// entries of four spaces are also lines of their own, shown blank. The table is static, so it
// holds pointers to literals that live for the whole run.
QString HelpText()
{
    // The example's values line up after their labels; the placeholders are written as
    // entities so that the markup does not take them for tags.
    static const char *const kLines[] = {
        R"(<font size="14"><b>Lumivu Enabler - Help</b></font>)",
        "",
        "Lumivu Enabler is a simple tool that makes it easy to enable the Lumivu slideshow viewer "
        "for existing web albums made by desktop photo managers or similar programs.",
        "",
        "Programs that generate a web album from a selection of photos, such as a desktop photo "
        "manager, create a folder with the HTML index pages and separate sub-folders for the "
        "photos, the thumbnails and the picture pages. All photo files are numbered in sequence, "
        "usually starting from 1.",
        "",
        "Enabling the Lumivu viewer for such an album takes two steps: creating an RSS feed file "
        "(photos.rss) with links to all the photos the viewer is to show, and adding code to the "
        "index pages that enables RSS auto-discovery of that feed.",
        "",
        "",
        "<b>Step 1: Creating photos.rss</b>",
        "Enter the number of photos into the text box, and the URLs of the pictures, thumbnails "
        "and picture pages. Write the URLs <i>relative</i> to the folder of the index pages and "
        "use a placeholder (&lt;N&gt;) for the number of the photo or picture page. If the "
        "album's files are numbered with leading zeros (001.jpg, 002.jpg and so on), use "
        "placeholders with more N letters: &lt;NN&gt;, &lt;NNN&gt;, etc. Then press the Go "
        "button under Step 1 to generate the feed file, and save it into the folder that holds "
        "the index pages.",
        "",
        "<i>Example:</i>",
        R"(A photo manager created a web album named "my_album" with this folder structure:)",
        "",
        "my_album/",
        "      index.html",
        "      index2.html",
        "      index3.html",
        "      Images/",
        "            1.jpg",
        "            2.jpg",
        "               ...",
        "            36.jpg",
        "      Pages/",
        "            1.html",
        "            2.html",
        "               ...",
        "            36.html",
        "      Resources/",
        "               ...",
        "      Thumbnails/",
        "            1.jpg",
        "            2.jpg",
        "               ...",
        "            36.jpg",
        "",
        R"(The album "my_album" holds 36 photos. To generate its feed file, enter these )"
        "parameters:",
        "",
        "- Number of Photos:       36",
        "- Link to Picture Pages:   Pages/&lt;N&gt;.html",
        "- Link to Pictures:           Images/&lt;N&gt;.jpg",
        "- Link to Thumbnails:      Thumbnails/&lt;N&gt;.jpg",
        "",
        "The feed file is saved into the folder my_album/.",
        "    ",
        "    ",
        "<b>Step 2: Enabling RSS Autodiscovery</b>",
        "For the viewer to be enabled when the album loads, a few lines of HTML code are added to "
        "the index pages. Drag all index pages into the field under Step 2, where their file "
        "names are listed, then press the Go button under Step 2. The code is added, each page is "
        "saved under its own name, and backup copies of the pages are made in the same folder.",
        "",
        "",
        R"(The web album is now "Lumivu Enabled".)",
    };

    // One list item per table entry, in table order. Nothing is trimmed, so the leading spaces
    // that line up the folder tree and the example's values are kept.
    QStringList lines;
    // Latin-1 maps each byte to one character, with no decoding step that could fail or change the
    // length. Every entry shown is plain ASCII, so each line reads exactly as written.
    for (const char *line : kLines)
        lines.append(QString::fromLatin1(line));
    // The join puts one carriage return between each pair of entries and none after the last. For
    // example, the entries "a", "" and "b" become "a\r\rb", where the empty entry yields the blank
    // line.
    return lines.join(QLatin1Char('\r'));
}

} // namespace lumivu
