// The language-model process of Quendral AI: llama.cpp through node-llama-cpp, one JSON
// request per stdin line, one JSON reply per stdout line. Nothing else is written to stdout;
// the app drains stderr without logging it (it may echo prompts). Exits when stdin closes.
//
// Requests carry an id and an op:
//   {"id":1,"op":"load","path":"/x.gguf","contextSize":2048}
//   {"id":2,"op":"count","system":"","message":"..."}           -> {"tokens":n}
//   {"id":3,"op":"chat","system":"","message":"...","maxTokens":160,"topK":1,
//    "temperature":0,"seed":42}                                  -> {"text":"..."}
//   {"id":4,"op":"cancel","target":3}   ends a queued or running request (no reply of its own)
// Replies: {"id":n,"ok":true,...} or {"id":n,"ok":false,"code":"...","error":"..."}.
//
// package-lock.json comes from `npx npm@11.13.0 install --package-lock-only --ignore-scripts`:
// later npm versions leave node-llama-cpp's unpublished platform builds out of the lock and
// then refuse that lock in `npm ci`.
import readline from "node:readline";

const out = (obj) => process.stdout.write(JSON.stringify(obj) + "\n");
// Whatever a library prints must not land between our protocol lines.
console.log = console.info = console.debug = console.error;
const nodeMajor = Number.parseInt(process.versions.node.split(".")[0], 10);

let llamaPromise = null;
let model = null;
let modelPath = null;
let context = null;
let contextSize = 0;

const controllers = new Map();
let queue = Promise.resolve();

class RequestError extends Error {
    constructor(code, message) {
        super(message);
        this.code = code;
    }
}

async function llama() {
    if (!llamaPromise) {
        llamaPromise = import("node-llama-cpp").then(async (mod) => ({
            mod,
            // Offline and CPU only: a prebuilt binary or nothing, never a download or a build.
            llama: await mod.getLlama({ gpu: false, build: "never", progressLogs: false, logLevel: "disabled" }),
        }));
    }
    return llamaPromise;
}

async function load(req) {
    const size = Number(req.contextSize);
    if (typeof req.path !== "string" || !req.path || !Number.isInteger(size) || size <= 0)
        throw new RequestError("BAD_REQUEST", "Invalid load request.");
    try {
        const { llama: l } = await llama();
        if (context) {
            await context.dispose();
            context = null;
            contextSize = 0;
        }
        if (model && modelPath !== req.path) {
            await model.dispose();
            model = null;
            modelPath = null;
        }
        if (!model) {
            model = await l.loadModel({ modelPath: req.path });
            modelPath = req.path;
        }
        const options = { contextSize: size, sequences: 1 };
        // Lets a busy machine (tests, CI) run a tiny model without thread contention.
        const threads = Number.parseInt(process.env.QUENDRAL_LLM_THREADS ?? "", 10);
        if (threads > 0)
            options.threads = threads;
        context = await model.createContext(options);
        contextSize = size;
    } catch (err) {
        throw new RequestError("LOAD_FAILED", String(err?.message ?? err));
    }
    return {};
}

async function withSession(req, body) {
    if (!context)
        throw new RequestError("NO_MODEL", "No model is loaded.");
    const { mod } = await llama();
    const sequence = context.getSequence();
    // An empty system prompt, not the library's default one, when the caller gives none.
    const session = new mod.LlamaChatSession({
        contextSequence: sequence,
        systemPrompt: typeof req.system === "string" ? req.system : "",
    });
    try {
        return await body(session);
    } finally {
        session.dispose({ disposeSequence: true });
    }
}

function promptTokens(session, system, message) {
    const history = [
        ...session.chatWrapper.generateInitialChatHistory({ systemPrompt: system }),
        { type: "user", text: message },
        { type: "model", response: [] },
    ];
    const { contextText } = session.chatWrapper.generateContextState({ chatHistory: history });
    return contextText.tokenize(model.tokenizer).length;
}

async function count(req) {
    if (typeof req.message !== "string")
        throw new RequestError("BAD_REQUEST", "Invalid count request.");
    return withSession(req, async (session) => ({
        tokens: promptTokens(session, typeof req.system === "string" ? req.system : "", req.message),
    }));
}

async function chat(req, signal) {
    if (typeof req.message !== "string")
        throw new RequestError("BAD_REQUEST", "Invalid chat request.");
    return withSession(req, async (session) => {
        const system = typeof req.system === "string" ? req.system : "";
        const used = promptTokens(session, system, req.message);
        // Message and reply share the context, as the app's token limit means.
        const room = contextSize - used;
        if (room <= 0)
            throw new RequestError("CONTEXT_OVERFLOW", `The message needs ${used} tokens; the context holds ${contextSize}.`);
        const options = {
            signal,
            maxTokens: Math.min(Number(req.maxTokens) > 0 ? Number(req.maxTokens) : room, room),
            temperature: Number(req.temperature ?? 0),
        };
        if (req.topK !== undefined && req.topK !== null)
            options.topK = Number(req.topK);
        if (Number.isInteger(req.seed))
            options.seed = req.seed;
        try {
            return { text: await session.prompt(req.message, options) };
        } catch (err) {
            if (signal.aborted)
                throw new RequestError("CANCELLED", "The chat was ended.");
            const text = String(err?.message ?? err);
            if (/context size|too long|too large|does not fit/i.test(text))
                throw new RequestError("CONTEXT_OVERFLOW", text);
            throw new RequestError("CHAT_FAILED", text);
        }
    });
}

const handlers = { load, count, chat };

function handle(line) {
    let req;
    try {
        req = JSON.parse(line);
    } catch {
        return;
    }
    if (!req || typeof req !== "object" || !Number.isInteger(req.id))
        return;
    if (req.op === "cancel") {
        controllers.get(req.target)?.abort();
        return;
    }
    if (nodeMajor < 20) {
        out({ id: req.id, ok: false, code: "NODE_TOO_OLD", error: `Node.js 20 or later is needed (found ${process.versions.node}).` });
        return;
    }
    const handler = handlers[req.op];
    if (!handler) {
        out({ id: req.id, ok: false, code: "BAD_REQUEST", error: `Unknown op "${String(req.op)}".` });
        return;
    }
    const controller = new AbortController();
    controllers.set(req.id, controller);
    // One request at a time: the model has one context and one sequence.
    queue = queue.then(async () => {
        try {
            if (controller.signal.aborted)
                throw new RequestError("CANCELLED", "The chat was ended.");
            out({ id: req.id, ok: true, ...(await handler(req, controller.signal)) });
        } catch (err) {
            out({ id: req.id, ok: false, code: err?.code ?? "FAILED", error: String(err?.message ?? err) });
        } finally {
            controllers.delete(req.id);
        }
    });
}

const rl = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
rl.on("line", handle);
// Nobody is left to read a reply once the app closed our stdin.
rl.on("close", () => process.exit(0));
