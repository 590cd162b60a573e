// Modal dialogs of the page. Each keeps the keyboard inside itself: Enter confirms, Esc dismisses.

import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { SqlParameterValue, SqlPreparedPlan } from '../api/types';

interface DialogProps {
  title: string;
  id: string;
  children: ComponentChildren;
  onDismiss: () => void;
  wide?: boolean;
}

export function Dialog({ title, id, children, onDismiss, wide }: DialogProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const first = box.current?.querySelector<HTMLElement>('[data-autofocus], input, button.primary, button');
    first?.focus();
  }, []);
  return (
    <div class="dialog-backdrop" onKeyDown={(event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        onDismiss();
      }
    }}>
      <div class={wide ? 'dialog wide' : 'dialog'} role="dialog" aria-modal="true" aria-labelledby={`${id}-title`} id={id} ref={box}>
        <h2 id={`${id}-title`}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

export function ConfirmDialog(props: {
  id: string;
  title: string;
  message: ComponentChildren;
  confirmLabel: string;
  danger?: boolean;
  onAnswer: (confirmed: boolean) => void;
}) {
  return (
    <Dialog id={props.id} title={props.title} onDismiss={() => props.onAnswer(false)}>
      <div class="dialog-body">{props.message}</div>
      <div class="dialog-actions">
        <button type="button" onClick={() => props.onAnswer(false)} data-autofocus>Cancel</button>
        <button type="button" class={props.danger ? 'danger' : 'primary'} onClick={() => props.onAnswer(true)}>
          {props.confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}

export function ApprovalDialog({ plan, sql, onAnswer }: { plan: SqlPreparedPlan; sql: string; onAnswer: (ok: boolean) => void }) {
  const risky = plan.statements.filter((statement) => statement.safety === 'highRisk');
  return (
    <Dialog id="approval" title="Confirm high-risk SQL" onDismiss={() => onAnswer(false)} wide>
      <p class="dialog-body">Review these statements before they run. They can change or remove data that cannot be restored.</p>
      <ul class="risk-list">
        {risky.map((statement) => (
          <li key={statement.statementId}>
            <code>{sql.slice(statement.startOffset, statement.endOffset).trim()}</code>
            <span class="risk-reason">{statement.reason}</span>
          </li>
        ))}
      </ul>
      <div class="dialog-actions">
        <button type="button" onClick={() => onAnswer(false)} data-autofocus>Cancel</button>
        <button type="button" class="danger" onClick={() => onAnswer(true)}>Run anyway</button>
      </div>
    </Dialog>
  );
}

export function ParametersDialog({ plan, onAnswer }: { plan: SqlPreparedPlan; onAnswer: (values: SqlParameterValue[] | null) => void }) {
  const parameters = plan.parameters ?? [];
  const [values, setValues] = useState<Record<string, { text: string; isNull: boolean }>>(() =>
    Object.fromEntries(parameters.map((parameter) => [parameter.key, { text: '', isNull: false }])),
  );
  const submit = () =>
    onAnswer(
      parameters.map((parameter) => {
        const entry = values[parameter.key];
        if (entry.isNull) return { key: parameter.key, value: null, kind: 'null' as const };
        return { key: parameter.key, value: entry.text, kind: parameter.numeric ? ('number' as const) : ('text' as const) };
      }),
    );
  return (
    <Dialog id="parameters" title="Parameter values" onDismiss={() => onAnswer(null)}>
      <form onSubmit={(event) => { event.preventDefault(); submit(); }}>
        {parameters.map((parameter) => (
          <div class="field parameter" key={parameter.key}>
            <label for={`param-${parameter.key}`}>
              {parameter.label}
              {parameter.typeName ? <span class="type-name"> {parameter.typeName}</span> : null}
            </label>
            <input
              id={`param-${parameter.key}`}
              name={parameter.key}
              inputMode={parameter.numeric ? 'decimal' : 'text'}
              disabled={values[parameter.key].isNull}
              value={values[parameter.key].text}
              onInput={(event) =>
                setValues({ ...values, [parameter.key]: { ...values[parameter.key], text: (event.target as HTMLInputElement).value } })}
            />
            <label class="inline">
              <input type="checkbox" checked={values[parameter.key].isNull}
                onChange={(event) =>
                  setValues({ ...values, [parameter.key]: { ...values[parameter.key], isNull: (event.target as HTMLInputElement).checked } })} />
              NULL
            </label>
          </div>
        ))}
        <div class="dialog-actions">
          <button type="button" onClick={() => onAnswer(null)}>Cancel</button>
          <button type="submit" class="primary">Run</button>
        </div>
      </form>
    </Dialog>
  );
}
