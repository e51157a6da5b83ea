/*
 * Builds the page the loopback server shows the browser once a callback with the right state has
 * arrived. A single success flag selects the wording, the colour class and the drawing; these are
 * joined with a fixed style sheet and the application icon into one UTF-8 byte array. Style,
 * drawing and icon are all embedded, because the server stops listening after that callback and
 * could not answer a second request for them. No server state and no text from the request enters
 * the page.
 */
#include "signin/LoopbackHTTPServer.h"

#include <QFile>

namespace larkspin {

namespace {

// The application icon at 256 × 256, from the application's resources when the
// build carries them; without it the brand box stays empty.
const QByteArray& applicationIconPng()
{
    // The lambda runs on the first call only, and later calls return a reference to the same
    // bytes. A failed open is remembered too: the array then stays empty for the rest of the
    // process.
    static const QByteArray png = [] {
        QFile file(QStringLiteral(":/larkspin/AppIcon-256.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return png;
}

// The raw string ends only at the CSS delimiter, so quotes and parentheses inside need no
// escaping. Dark mode redefines just the variables, which the rules further down read. The
// drawing's strokes start hidden, with a dash of 30 shifted by 30, and appear as the shift runs to
// 0. That is why the reduced-motion block also sets the shift to 0: with the animation merely
// switched off, the mark would stay invisible.
const char* const styleSheet = R"CSS(    :root {
      color-scheme: light dark;
      --bg: #f5f5f7;
      --card: #ffffff;
      --border: rgba(0, 0, 0, 0.08);
      --shadow: 0 18px 48px rgba(0, 0, 0, 0.12);
      --text: #1d1d1f;
      --muted: #6e6e73;
      --faint: #98989d;
      --success-bg: #e7f7ee;
      --success-fg: #1e9e57;
      --error-bg: #f1f1f3;
      --error-fg: #6e6e73;
    }
    @media (prefers-color-scheme: dark) {
      :root {
        --bg: #000000;
        --card: #111111;
        --border: rgba(255, 255, 255, 0.10);
        --shadow: 0 18px 48px rgba(0, 0, 0, 0.55);
        --text: #f5f5f7;
        --muted: #a1a1a6;
        --faint: #6e6e73;
        --success-bg: rgba(48, 209, 88, 0.16);
        --success-fg: #4ade80;
        --error-bg: rgba(255, 255, 255, 0.08);
        --error-fg: #a1a1a6;
      }
    }
    * {
      box-sizing: border-box;
    }
    html,
    body {
      margin: 0;
      height: 100%;
      font-family: -apple-system, BlinkMacSystemFont, "SF Pro Text", "SF Pro", "Segoe UI", Roboto, sans-serif;
      color: var(--text);
      background: var(--bg);
      -webkit-font-smoothing: antialiased;
      -moz-osx-font-smoothing: grayscale;
    }
    body {
      display: grid;
      place-items: center;
      padding: 24px;
    }
    .wrap {
      width: min(390px, 100%);
      padding: 38px 32px 34px;
      border-radius: 22px;
      text-align: center;
      background: var(--card);
      border: 1px solid var(--border);
      box-shadow: var(--shadow);
    }
    .brand {
      width: 52px;
      height: 52px;
      margin: 0 auto 22px;
      display: flex;
      align-items: center;
      justify-content: center;
    }
    .brand img {
      display: block;
      width: 52px;
      height: 52px;
      border-radius: 13px;
    }
    .icon {
      width: 56px;
      height: 56px;
      margin: 0 auto 22px;
      border-radius: 50%;
      display: flex;
      align-items: center;
      justify-content: center;
      animation: pop 0.5s cubic-bezier(.2,.85,.25,1) both;
    }
    .icon-success {
      background: var(--success-bg);
      color: var(--success-fg);
    }
    .icon-error {
      background: var(--error-bg);
      color: var(--error-fg);
    }
    .icon path {
      stroke-dasharray: 30;
      stroke-dashoffset: 30;
      animation: draw 0.55s cubic-bezier(.65,0,.35,1) 0.22s forwards;
    }
    h1 {
      margin: 0 0 8px;
      font-size: 22px;
      line-height: 1.25;
      font-weight: 600;
      letter-spacing: -0.2px;
      animation: rise 0.5s 0.12s both;
    }
    p {
      margin: 0;
      font-size: 15px;
      line-height: 1.5;
      color: var(--muted);
      animation: rise 0.5s 0.2s both;
    }
    .hint {
      margin-top: 10px;
      font-size: 12.5px;
      color: var(--faint);
      animation-delay: 0.3s;
    }
    .wordmark {
      margin-top: 22px;
      font-size: 13px;
      font-weight: 600;
      letter-spacing: -0.1px;
      color: var(--muted);
    }
    @keyframes pop {
      0% {
        transform: scale(.5);
        opacity: 0;
      }
      65% {
        transform: scale(1.08);
      }
      100% {
        transform: scale(1);
        opacity: 1;
      }
    }
    @keyframes draw {
      from {
        stroke-dashoffset: 30;
      }
      to {
        stroke-dashoffset: 0;
      }
    }
    @keyframes rise {
      from {
        opacity: 0;
        transform: translateY(7px);
      }
      to {
        opacity: 1;
        transform: translateY(0);
      }
    }
    @media (prefers-reduced-motion: reduce) {
      .icon,
      h1,
      p {
        animation: none;
      }
      .icon path {
        animation: none;
        stroke-dashoffset: 0;
      }
    }
)CSS";

} // namespace

// The outcome is settled first in a handful of strings, then the markup is appended in document
// order. Both outcomes share one skeleton, so a change to the layout applies to success and
// failure alike.
QByteArray LoopbackHTTPServer::callbackPage(bool success)
{
    // Used twice, for the tab title and for the heading.
    const QString title = success ? QStringLiteral("Authorisation complete")
                                  : QStringLiteral("Authorisation didn\u2019t complete");
    // The shared "icon" class carries size and animation; the second class sets only the colours.
    const QString iconClass = success ? QStringLiteral("icon icon-success") : QStringLiteral("icon icon-error");
    // A path must be no longer than the 30-unit dash in the style sheet, or part of it shows too
    // early and part stays missing. The tick runs from (20,6) to (9,17) to (4,12), about 15.6 +
    // 7.1 = 22.7 units. The dot of the exclamation mark is a 0.01-unit line that becomes visible
    // through its round caps.
    const QString drawing = success ? QStringLiteral("<path d=\"M20 6 9 17l-5-5\"/>")
                                    : QStringLiteral("<path d=\"M12 8v5\"/><path d=\"M12 16.5h.01\"/>");
    const QString message = success ? QStringLiteral("Enjoy listening. You can close this tab and return to Larkspin.")
                                    : QStringLiteral("You can close this tab and try again from Larkspin.");
    // On failure the hint paragraph is still written, just without text.
    const QString hint = success ? QStringLiteral("Larkspin is ready.") : QString();
    // Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
    const QString icon = QString::fromLatin1(applicationIconPng().toBase64());

    QString page;
    page += QStringLiteral("<!doctype html>\n");
    page += QStringLiteral("<html lang=\"en-AU\">\n");
    page += QStringLiteral("<head>\n");
    // The response header says only "text/html", so this line is what tells the browser to read
    // the bytes as UTF-8. Without it the curly apostrophe in the failure title could come out
    // garbled.
    page += QStringLiteral("  <meta charset=\"utf-8\">\n");
    page += QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n");
    // Each arg() works on its own fragment, never on the page so far, so a percent sign already in
    // the page cannot be mistaken for a placeholder. Values go in unescaped, which relies on their
    // being fixed texts from this function.
    page += QStringLiteral("  <title>Larkspin: %1</title>\n").arg(title);
    page += QStringLiteral("  <style>\n");
    page += QString::fromUtf8(styleSheet);
    page += QStringLiteral("  </style>\n");
    page += QStringLiteral("</head>\n");
    page += QStringLiteral("<body>\n");
    page += QStringLiteral("  <main class=\"wrap\" role=\"main\" aria-live=\"polite\">\n");
    page += QStringLiteral("    <div class=\"brand\" aria-label=\"Larkspin\" role=\"img\">\n");
    // The alt text is empty because the surrounding box already carries the name; a screen reader
    // would otherwise meet it twice.
    page += QStringLiteral("      <img src=\"data:image/png;base64,%1\" width=\"52\" height=\"52\" alt=\"\">\n").arg(icon);
    page += QStringLiteral("    </div>\n");
    // Hidden from screen readers, since the heading states the outcome in words.
    page += QStringLiteral("    <span class=\"%1\" aria-hidden=\"true\">\n").arg(iconClass);
    // The stroke takes its colour from the class on the enclosing span, so one template serves
    // both drawings.
    page += QStringLiteral("      <svg viewBox=\"0 0 24 24\" width=\"28\" height=\"28\" fill=\"none\" stroke=\"currentColor\""
                           " stroke-width=\"2.4\" stroke-linecap=\"round\" stroke-linejoin=\"round\">%1</svg>\n")
                .arg(drawing);
    page += QStringLiteral("    </span>\n");
    page += QStringLiteral("    <h1>%1</h1>\n").arg(title);
    page += QStringLiteral("    <p>%1</p>\n").arg(message);
    page += QStringLiteral("    <p class=\"hint\">%1</p>\n").arg(hint);
    page += QStringLiteral("    <p class=\"wordmark\">Larkspin</p>\n");
    page += QStringLiteral("  </main>\n");
    page += QStringLiteral("</body>\n");
    page += QStringLiteral("</html>\n");
    // The caller takes the content length from this array, so it counts encoded bytes, not
    // characters: the curly apostrophe counts as three.
    return page.toUtf8();
}

} // namespace larkspin
