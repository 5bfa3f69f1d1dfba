/*
 * Holds a second, independent copy of the texts the assistant shows or sends, so that an
 * accidental edit in the program makes a comparison fail. The answers are found by position: the
 * tests number the rules from 1 and read index rule - 1, so rule 9, on where data is processed, is
 * index 8, and the general greeting of rule 15 is index 14. Inserting or moving an entry shifts
 * the rules behind it and breaks the tables that name them. Comparisons are exact, down to line
 * breaks, bullets and dashes, so a wording change has to be made here and in the program together.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace chattest {

// The fixed answers and the instruction, as the user must see them.
inline const QStringList kAnswers{
    QStringLiteral("Complex conditional redactions aren't supported yet. Try specific commands instead:\n\n• \"Redact all names\" — redact every detected name\n• \"Redact John Smith\" — redact one specific name\n• \"Reveal John Smith\" — undo a specific redaction\n\nYou can redact a category first, then selectively reveal individual names that should stay visible."),
    QStringLiteral("To redact in Quendral AI:\n\n1. Import your document with Browse Files\n2. Click Scan to run OCR on the pages\n3. Click Redact to open this Assistant chat\n4. Type a command like:\n   • \"Redact John Smith\" — specific name\n   • \"Redact all names\" — entire category\n   • \"Redact all SSNs\" — all Social Security numbers\n5. Or click Draw to manually black out any area\n6. Click Export to save your redacted PDF"),
    QStringLiteral("Getting started with Quendral AI:\n\n1. Click Browse Files to import a PDF/image, such as a page from your scanner\n2. Click Scan — this runs OCR to map every word\n3. Click Redact to open the Assistant\n4. Tell me what to redact: \"Redact all phone numbers\", \"Redact Jane Doe\", etc.\n5. Use Draw to manually black out anything else\n6. Click Export to save, share or print it"),
    QStringLiteral("To redact a specific name:\n\n1. After scanning your document, click Redact\n2. Type: \"Redact John Smith\"\n3. Every occurrence will be blacked out\n\nTo redact ALL names at once, type: \"Redact all names\""),
    QStringLiteral("Quendral AI supports HIPAA compliance — all processing is on-device; nothing is uploaded. The exported PDF is a flattened image with underlying text physically destroyed.\n\nFor full compliance, redact all patient identifiers: names, dates, SSNs, phone numbers, addresses, and emails before sharing."),
    QStringLiteral("Quendral AI aligns with GDPR principles: data minimization, purpose limitation, and security by design. All processing is on-device; nothing is uploaded. Redacted exports are flattened images — personal data is physically destroyed."),
    QStringLiteral("Quendral AI supports:\n\n• PDF documents (multi-page)\n• PNG images\n• JPG/JPEG images\n\nYou can import multiple files at once, scanned pages included."),
    QStringLiteral("You can redact any of these categories:\n\n• Names — \"Redact all names\"\n• Email addresses — \"Redact all emails\"\n• Phone numbers — \"Redact all phone numbers\"\n• SSNs — \"Redact all SSNs\"\n• Addresses — \"Redact all addresses\"\n• Specific text — \"Redact John Smith\"\n\nOr use Draw to manually black out anything."),
    QStringLiteral("All processing happens on your device. Documents are never uploaded. OCR and redaction run entirely on-device. No network calls during document processing."),
    QStringLiteral("Quendral AI sends no faxes itself. After redacting your document:\n\n1. Click Export in the toolbar\n2. Select which pages to include\n3. Choose Print for a printer or fax set up on this computer, or Share to hand the PDF to another program\n\nOnly the redacted PDF leaves Quendral AI."),
    QStringLiteral("To reveal redacted text:\n\n• Click any black bar on the document to reveal it\n• Or type \"Reveal all names\" or \"Reveal John Smith\"\n• Click the purple outline to re-redact if needed"),
    QStringLiteral("To export your redacted document:\n\n1. Click Export in the toolbar\n2. Select which pages to include\n3. Choose where to save or share\n\nThe exported PDF is a flattened image — redacted text is permanently destroyed and cannot be recovered."),
    QStringLiteral("To manually redact:\n\n1. Click Draw in the toolbar\n2. Draw rectangles over the areas to black out\n3. Click Done when finished\n4. Use the undo button to remove the last rectangle\n\nManual redactions are combined with Assistant redactions on export."),
    QStringLiteral("The Scan button runs OCR (optical character recognition) on your document pages. This maps every word's position so the Assistant can find and redact specific text. Always scan before using redaction commands."),
    QStringLiteral("I'm your Quendral Assistant. Here's what I can help with:\n\n• \"How do I redact a name?\" — step-by-step guide\n• \"Redact all phone numbers\" — execute a command\n• \"Is this HIPAA compliant?\" — compliance questions\n• \"What file types are supported?\" — features\n\nAfter scanning a document, type commands like \"Redact John Smith\" to redact directly."),
};
// Compared with what the controller builds, with the system instruction in its answer options, and
// with the one that arrives at the fake model. The controller test also expects a fixed length,
// counted in UTF-16 units: a line break, an escaped quote or the long dash each count as one. Any
// edit therefore touches three places: the program's text, this copy and that number. The text is
// kept apart from the answers above because it is no rule's reply, and adding it to that list
// would give it a rule number.
inline const QString kInstruction = QStringLiteral("You are Quendral Assistant, a privacy assistant inside the Quendral AI app. All processing is 100% on-device. NEVER mention your AI model name or architecture — you are simply \"Quendral Assistant\".\n\nWhen users ask HOW to do something, give short step-by-step instructions using Quendral AI's features:\n1. Import a document with Browse Files\n2. Click Scan to run OCR on the pages\n3. Click Redact to open the Assistant chat\n4. Type commands like \"Redact all names\" or \"Redact John Smith\"\n5. Use Draw to manually black out areas\n6. Click Export to save, share or print a redacted PDF\n\nBe concise. Give practical answers, not theory.");

} // namespace chattest
