// Generates src/core/pinyin/PinyinData.cpp, the converter's compiled dictionary.
//
// Sources (see README.md): pinyin-pro's MIT-licensed dictionaries from npm (per-character readings,
// first reading = default; phrase lists) and, for characters pinyin-pro lacks, the kMandarin field
// of Unihan (Debian package unicode-data) for the Basic Multilingual Plane. corrections.tsv adds or replaces a few phrases.
//
// Run: cd tools/pinyin && npm install && node generate.mjs
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const dataDir = path.join(here, 'node_modules/pinyin-pro/dist/esm/data');
const outDir = path.join(here, '../../src/core/pinyin');
const unihanPath = '/usr/share/unicode/Unihan_Readings.txt.bz2';

const { default: DICT1 } = await import(path.join(dataDir, 'dict1.mjs'));
const phraseDicts = [];
for (const n of [2, 3, 4, 5])
    phraseDicts.push((await import(path.join(dataDir, `dict${n}.mjs`))).default);
const sourceVersion = JSON.parse(
    fs.readFileSync(path.join(here, 'node_modules/pinyin-pro/package.json'), 'utf8')).version;

// Lower case, tone marks removed, ü kept (ü with a tone mark decomposes to u + diaeresis + tone).
function toneless(syllable) {
    return syllable.normalize('NFD').replace(/[\u0300-\u0307\u0309-\u036f]/g, '')
        .normalize('NFC').toLowerCase();
}

// Readings per code point: pinyin-pro first, Unihan for what it lacks.
const readings = new Map(); // code point -> [toneless readings], first = default
function addReadings(cp, list, replace) {
    if (!replace && readings.has(cp))
        return;
    const out = [];
    for (const r of list) {
        const t = toneless(r);
        if (/^[a-zü]+$/.test(t) && !out.includes(t))
            out.push(t);
    }
    if (out.length)
        readings.set(cp, out);
}
DICT1.NumberDICT.forEach((value, cp) => { if (value) addReadings(cp, value.split(' '), true); });
for (const [ch, value] of DICT1.StringDICT)
    addReadings(ch.codePointAt(0), value.split(' '), true);
const fromSource = readings.size;
let fromUnihan = 0;
if (fs.existsSync(unihanPath)) {
    const text = execFileSync('bzcat', [unihanPath], { maxBuffer: 1 << 28 }).toString('utf8');
    for (const line of text.split('\n')) {
        const m = /^U\+([0-9A-F]+)\tkMandarin\t(.+)$/.exec(line);
        if (!m)
            continue;
        const cp = parseInt(m[1], 16);
        // Only the Basic Multilingual Plane: supplementary-plane characters are rare in office
        // tables and would triple the size of the data.
        if (cp <= 0xffff && !readings.has(cp)) {
            addReadings(cp, m[2].split(' '), false);
            fromUnihan++;
        }
    }
} else {
    console.warn(`warning: ${unihanPath} missing (apt-get install unicode-data); only pinyin-pro's characters are covered`);
}

// Phrases: every phrase that contains a character with more than one reading.
const phrases = new Map(); // text -> toneless syllables joined by ' '
let dropped = 0;
for (const dict of phraseDicts) {
    for (const [text, reading] of Object.entries(dict)) {
        const chars = [...text];
        const syllables = reading.trim().split(/\s+/).map(toneless);
        if (chars.length !== syllables.length || !syllables.every((s) => /^[a-zü]+$/.test(s))) {
            dropped++;
            continue;
        }
        if (!chars.some((c) => (readings.get(c.codePointAt(0)) || []).length > 1))
            continue;
        phrases.set(text, syllables.join(' '));
    }
}
const fromSourcePhrases = phrases.size;
for (const line of fs.readFileSync(path.join(here, 'corrections.tsv'), 'utf8').split('\n')) {
    if (!line.trim() || line.startsWith('#'))
        continue;
    const [text, reading] = line.split('\t');
    const syllables = reading.trim().split(/\s+/);
    if ([...text].length !== syllables.length)
        throw new Error(`corrections.tsv: syllable count does not match for ${text}`);
    phrases.set(text, syllables.join(' '));
}

// Syllable list, sorted, and the numbered tables.
const syllableSet = new Set();
for (const list of readings.values()) syllableSet.add(list[0]);
for (const r of phrases.values()) for (const s of r.split(' ')) syllableSet.add(s);
const syllables = [...syllableSet].sort();
const syllableIndex = new Map(syllables.map((s, i) => [s, i]));

const tableFirst = 0x3400, tableLast = 0x9fff;
const table = [];
for (let cp = tableFirst; cp <= tableLast; cp++) {
    const r = readings.get(cp);
    table.push(r ? syllableIndex.get(r[0]) + 1 : 0);
}
const extras = [...readings.keys()].filter((cp) => cp < tableFirst || cp > tableLast).sort((a, b) => a - b);
// Characters with more than one reading: the converter only looks for phrases around them.
const polyphones = [...readings.entries()].filter(([, r]) => r.length > 1).map(([cp]) => cp).sort((a, b) => a - b);

// A C++ string literal body; the source file is UTF-8 and the texts hold no quotes or backslashes.
const cppString = (s) => JSON.stringify(s);
let out = '';
out += `// Generated by tools/pinyin/generate.mjs; do not edit by hand.\n`;
out += `// Data: pinyin-pro ${sourceVersion} dictionaries (MIT) and Unihan kMandarin (Unicode licence);\n`;
out += `// see DATA-LICENSES.txt in this folder.\n`;
out += `#include "core/pinyin/PinyinData.h"\n\nnamespace tolvane::pinyindata {\n\n`;
out += `const char *const syllables[] = {\n`;
for (let i = 0; i < syllables.length; i += 12)
    out += '    ' + syllables.slice(i, i + 12).map(cppString).join(', ') + ',\n';
out += `};\nconst int syllableCount = ${syllables.length};\n\n`;
out += `const char32_t tableFirst = 0x${tableFirst.toString(16).toUpperCase()};\n`;
out += `const char32_t tableLast = 0x${tableLast.toString(16).toUpperCase()};\n`;
out += `const std::uint16_t table[] = {\n`;
for (let i = 0; i < table.length; i += 24)
    out += '    ' + table.slice(i, i + 24).join(',') + ',\n';
out += `};\n\nconst CharReading extraChars[] = {\n`;
for (let i = 0; i < extras.length; i += 6)
    out += '    ' + extras.slice(i, i + 6).map((cp) =>
        `{0x${cp.toString(16).toUpperCase()}, ${syllableIndex.get(readings.get(cp)[0])}}`).join(', ') + ',\n';
out += `};\nconst int extraCharCount = ${extras.length};\n\n`;
out += `const char32_t polyphones[] = {\n`;
for (let i = 0; i < polyphones.length; i += 10)
    out += '    ' + polyphones.slice(i, i + 10).map((cp) => `0x${cp.toString(16).toUpperCase()}`).join(', ') + ',\n';
out += `};\nconst int polyphoneCount = ${polyphones.length};\n\n`;
out += `const PhraseReading phrases[] = {\n`;
const sortedPhrases = [...phrases.entries()].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
for (const [text, reading] of sortedPhrases)
    out += `    {u${cppString(text)}, ${cppString(reading)}},\n`;
out += `};\nconst int phraseCount = ${sortedPhrases.length};\n\n} // namespace tolvane::pinyindata\n`;
fs.writeFileSync(path.join(outDir, 'PinyinData.cpp'), out);

let covered = 0;
for (let cp = 0x3400; cp <= 0x9fff; cp++) if (readings.has(cp)) covered++;
console.log(`characters: ${readings.size} (${fromSource} from pinyin-pro, ${fromUnihan} from Unihan); ` +
    `U+3400-U+9FFF covered: ${covered}/${0x9fff - 0x3400 + 1}`);
console.log(`polyphones: ${polyphones.length}; phrases: ${sortedPhrases.length} ` +
    `(${fromSourcePhrases} from pinyin-pro, dropped ${dropped} malformed); syllables: ${syllables.length}`);
