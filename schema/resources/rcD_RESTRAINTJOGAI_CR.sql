CREATE TABLE IF NOT EXISTS "OVO2"."D_RESTRAINTJOGAI"
(
    "KNO" integer NOT NULL,
    "DTE" timestamp with time zone NOT NULL,
    "JRIYU" integer,
    "INSID" character varying(24) COLLATE pg_catalog."default",
    "INSDTM" timestamp with time zone NOT NULL,
    CONSTRAINT "D_RESTRAINTJOGAI_pkey" PRIMARY KEY ("KNO", "DTE")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."D_RESTRAINTJOGAI"
    IS '身体拘束除外日データ';
