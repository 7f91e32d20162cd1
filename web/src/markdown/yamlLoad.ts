// Reading YAML from a document (front matter, a diagram's settings header)
// with a bound on what its aliases expand to. js-yaml shares an anchored
// value between its aliases, so a few hundred bytes of nested aliases load
// at once, but anything that walks the result (a form, a dump, a copy)
// meets every expansion: eight levels of nine aliases are 43 million
// values. Such text is refused here like text that is not YAML, so every
// caller falls back to treating it as text.
import { CORE_SCHEMA, load, type Schema } from "js-yaml";

/** Values (mappings, sequences and scalars) that a loaded document may expand to. */
export const YAML_EXPANSION_LIMIT = 100_000;

export class YamlExpansionError extends Error {
  constructor() {
    super(`aliases expand to more than ${YAML_EXPANSION_LIMIT.toLocaleString("en")} values`);
    this.name = "YamlExpansionError";
  }
}

/**
 * Counts the values of `root` as a walk would meet them, each shared value
 * once per place it appears; counts of shared values are remembered, so the
 * cost is one visit per distinct value. A value that contains itself
 * expands without end.
 */
function expandsWithin(root: unknown, limit: number): boolean {
  const counted = new Map<object, number>();
  const open = new Set<object>();
  const count = (value: unknown): number => {
    if (value === null || typeof value !== "object") return 1;
    const known = counted.get(value);
    if (known !== undefined) return known;
    if (open.has(value)) return Infinity;
    open.add(value);
    let total = 1;
    for (const child of Array.isArray(value) ? value : Object.values(value)) {
      total += count(child);
      if (total > limit) break;
    }
    open.delete(value);
    counted.set(value, total);
    return total;
  };
  try {
    return count(root) <= limit;
  } catch (error) {
    // Aliases chained deeper than the stack: far past any real document.
    if (error instanceof RangeError) return false;
    throw error;
  }
}

/** `load` from js-yaml (core schema unless given), throwing `YamlExpansionError` for an alias bomb. */
export function loadYaml(text: string, options: { schema?: Schema; maxAliases?: number } = {}): unknown {
  const value = load(text, {
    schema: options.schema ?? CORE_SCHEMA,
    ...(options.maxAliases !== undefined ? { maxAliases: options.maxAliases } : {}),
  });
  if (!expandsWithin(value, YAML_EXPANSION_LIMIT)) throw new YamlExpansionError();
  return value;
}
