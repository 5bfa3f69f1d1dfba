/*
 * Supplies the wording of the chat: the suggested commands, the fixed answers and the system
 * instruction for the model. Each function builds its value on the first call, keeps it in a
 * function-local static and returns a reference, so callers share one copy. The suggestions follow
 * the table of entity kinds, while the fixed answers are a plain list that CopilotChatController
 * picks from by position. The instruction goes to the model only with a line for which that choice
 * ended at the greeting.
 */
#include "workspace/chat/copilot_chat_texts.h"

#include "services/entity_kinds.h"

namespace quendral::chat_text {

// The redact-all command comes first, then one text for each kind that entityKindsBy yields for
// suggestions, in the order it yields them. A further kind returned there shows up here with no
// change to this function.
const QStringList &suggestions()
{
    // The lambda runs once, when the function is first called; C++ makes that initialisation
    // thread-safe.
    static const QStringList list = [] {
        QStringList texts{redactAllPii};
        for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::suggestion))
            texts.append(kind->suggestion);
        return texts;
    }();
    return list;
}

// The position of an entry is its meaning: _fallbackResponse returns answers[0] to answers[14] by
// fixed index. The comments below count from 1, so "9: privacy" is answers[8]. An entry inserted
// without changing those indexes would give the topics after it the wrong answer, and one taken
// out would leave answers[14] past the end.
const QStringList &fixedAnswers()
{
    static const QStringList list{
        // 1: a conditional command
        QStringLiteral(
            "Complex conditional redactions aren't supported yet. Try specific commands instead:\n\n"
            "• \"Redact all names\" — redact every detected name\n"
            "• \"Redact John Smith\" — redact one specific name\n"
            "• \"Reveal John Smith\" — undo a specific redaction\n\n"
            "You can redact a category first, then selectively reveal individual names that should stay visible."),
        // 2: how to redact
        QStringLiteral("To redact in Quendral AI:\n\n"
                       "1. Import your document with Browse Files\n"
                       "2. Click Scan to run OCR on the pages\n"
                       "3. Click Redact to open this Assistant chat\n"
                       "4. Type a command like:\n"
                       "   • \"Redact John Smith\" — specific name\n"
                       "   • \"Redact all names\" — entire category\n"
                       "   • \"Redact all SSNs\" — all Social Security numbers\n"
                       "5. Or click Draw to manually black out any area\n"
                       "6. Click Export to save your redacted PDF"),
        // 3: getting started
        QStringLiteral("Getting started with Quendral AI:\n\n"
                       "1. Click Browse Files to import a PDF/image, such as a page from your scanner\n"
                       "2. Click Scan — this runs OCR to map every word\n"
                       "3. Click Redact to open the Assistant\n"
                       "4. Tell me what to redact: \"Redact all phone numbers\", \"Redact Jane Doe\", etc.\n"
                       "5. Use Draw to manually black out anything else\n"
                       "6. Click Export to save, share or print it"),
        // 4: a specific name
        QStringLiteral("To redact a specific name:\n\n"
                       "1. After scanning your document, click Redact\n"
                       "2. Type: \"Redact John Smith\"\n"
                       "3. Every occurrence will be blacked out\n\n"
                       "To redact ALL names at once, type: \"Redact all names\""),
        // 5: HIPAA
        QStringLiteral("Quendral AI supports HIPAA compliance — all processing is on-device; nothing is uploaded. "
                       "The exported PDF is a flattened image with underlying text physically destroyed.\n\n"
                       "For full compliance, redact all patient identifiers: names, dates, SSNs, phone numbers, "
                       "addresses, and emails before sharing."),
        // 6: GDPR
        QStringLiteral("Quendral AI aligns with GDPR principles: data minimization, purpose limitation, and security "
                       "by design. All processing is on-device; nothing is uploaded. Redacted exports are flattened "
                       "images — personal data is physically destroyed."),
        // 7: file formats
        QStringLiteral("Quendral AI supports:\n\n"
                       "• PDF documents (multi-page)\n"
                       "• PNG images\n"
                       "• JPG/JPEG images\n\n"
                       "You can import multiple files at once, scanned pages included."),
        // 8: categories
        QStringLiteral("You can redact any of these categories:\n\n"
                       "• Names — \"Redact all names\"\n"
                       "• Email addresses — \"Redact all emails\"\n"
                       "• Phone numbers — \"Redact all phone numbers\"\n"
                       "• SSNs — \"Redact all SSNs\"\n"
                       "• Addresses — \"Redact all addresses\"\n"
                       "• Specific text — \"Redact John Smith\"\n\n"
                       "Or use Draw to manually black out anything."),
        // 9: privacy
        QStringLiteral("All processing happens on your device. Documents are never uploaded. OCR and redaction run "
                       "entirely on-device. No network calls during document processing."),
        // 10: fax
        QStringLiteral("Quendral AI sends no faxes itself. After redacting your document:\n\n"
                       "1. Click Export in the toolbar\n"
                       "2. Select which pages to include\n"
                       "3. Choose Print for a printer or fax set up on this computer, or Share to hand the PDF to "
                       "another program\n\n"
                       "Only the redacted PDF leaves Quendral AI."),
        // 11: reveal
        QStringLiteral("To reveal redacted text:\n\n"
                       "• Click any black bar on the document to reveal it\n"
                       "• Or type \"Reveal all names\" or \"Reveal John Smith\"\n"
                       "• Click the purple outline to re-redact if needed"),
        // 12: export
        QStringLiteral("To export your redacted document:\n\n"
                       "1. Click Export in the toolbar\n"
                       "2. Select which pages to include\n"
                       "3. Choose where to save or share\n\n"
                       "The exported PDF is a flattened image — redacted text is permanently destroyed and cannot be "
                       "recovered."),
        // 13: drawing
        QStringLiteral("To manually redact:\n\n"
                       "1. Click Draw in the toolbar\n"
                       "2. Draw rectangles over the areas to black out\n"
                       "3. Click Done when finished\n"
                       "4. Use the undo button to remove the last rectangle\n\n"
                       "Manual redactions are combined with Assistant redactions on export."),
        // 14: scanning
        QStringLiteral("The Scan button runs OCR (optical character recognition) on your document pages. This maps "
                       "every word's position so the Assistant can find and redact specific text. Always scan "
                       "before using redaction commands."),
        // 15: the greeting
        QStringLiteral("I'm your Quendral Assistant. Here's what I can help with:\n\n"
                       "• \"How do I redact a name?\" — step-by-step guide\n"
                       "• \"Redact all phone numbers\" — execute a command\n"
                       "• \"Is this HIPAA compliant?\" — compliance questions\n"
                       "• \"What file types are supported?\" — features\n\n"
                       "After scanning a document, type commands like \"Redact John Smith\" to redact directly."),
    };
    // The reference stays valid until the program's statics are destroyed, so _fallbackResponse
    // can index the list without copying it.
    return list;
}

// answerOptions passes this on as the system instruction. Its six steps repeat the button names
// and the order given in fixed answers 2 and 3, so a renamed button or a changed step has to be
// altered in all of them, or the model and the fixed answers would describe different ways through
// the app.
const QString &copilotInstruction()
{
    // The adjacent literals are joined with nothing between them, so a piece that runs on needs
    // its closing space, as after "All processing is 100%"; line breaks exist only where \n is
    // written.
    static const QString text = QStringLiteral(
        "You are Quendral Assistant, a privacy assistant inside the Quendral AI app. All processing is 100% "
        "on-device. NEVER mention your AI model name or architecture — you are simply \"Quendral Assistant\".\n\n"
        "When users ask HOW to do something, give short step-by-step instructions using Quendral AI's features:\n"
        "1. Import a document with Browse Files\n"
        "2. Click Scan to run OCR on the pages\n"
        "3. Click Redact to open the Assistant chat\n"
        "4. Type commands like \"Redact all names\" or \"Redact John Smith\"\n"
        "5. Use Draw to manually black out areas\n"
        "6. Click Export to save, share or print a redacted PDF\n\n"
        "Be concise. Give practical answers, not theory.");
    return text;
}

} // namespace quendral::chat_text
